// The modules are registered from above: the assembly must not resolve.
#include "app/dispatcher.h"
