// The server's base holds what every floor needs: the store above it must not resolve.
#include "store/server_store.h"
