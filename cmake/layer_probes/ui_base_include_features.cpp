// The UI kit must not reach the screens above it: this include must not resolve.
#include "features/dashboard/dashboard_screen.h"
