// A screen must not reach the app shell above it: this include must not resolve.
#include "app/routes/app_routes.h"
