// The wire stands on the base alone: the store must not resolve.
#include "store/server_store.h"
