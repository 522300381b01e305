#pragma once
// The application-wide mouse cursor as one setting, busy or normal. Qt keeps a
// stack of override cursors; the program only ever wants "busy now" or
// "normal now", so setting busy twice and normal once must leave it normal.

namespace AppCursor {

void setBusy();
void setNormal();
bool isBusy();

} // namespace AppCursor
