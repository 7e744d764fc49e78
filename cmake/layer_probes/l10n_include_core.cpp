// The texts sit below the core and use nothing of it: this include must not resolve.
#include "core/utils/app_error.h"
