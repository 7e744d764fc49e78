// The core has no widgets: this include must not resolve.
#include "core/widgets/message_bar.h"
