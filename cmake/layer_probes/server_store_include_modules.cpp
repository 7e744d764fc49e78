// The store knows no action: the modules above it must not resolve.
#include "modules/action_context.h"
