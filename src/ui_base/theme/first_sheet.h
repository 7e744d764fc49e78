#pragma once

// The start of the application builds the theme's style sheet on a thread of
// its own: the text of the sheet (every tone and named colour in every shape)
// takes longer to put together than the rest of the start before the window,
// which it does not need. AppTheme::apply() takes the prepared sheet when it
// sets that same sheet (the theme and scale current when it was prepared, and
// the tints as AppTheme::startSparingly() left them), and builds its own
// otherwise.
namespace AppThemeStart {

// Call once the QApplication exists and AppTheme::startSparingly() has been
// called or not, before the first AppTheme::apply().
void prepareFirstSheet();

}  // namespace AppThemeStart
