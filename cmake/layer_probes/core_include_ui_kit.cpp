// The core has no widgets: the UI kit above it must not resolve.
#include "ui_base/widgets/message_bar.h"
