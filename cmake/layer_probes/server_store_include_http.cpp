// The store parses no request and serves no wire: HTTP must not resolve.
#include "http/http_transport.h"
