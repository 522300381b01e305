#pragma once
// The windows of users, groups and extension access make their changes
// through procedures that judge them against the signed-in user's rights as
// they are stored at that moment. When one answers that a right he held at
// sign-in has since been taken away (VerdictRightGone), the window says so
// here and reads his rights again (CurUser's copy); it then offers only what
// he may still do, and closes when he may no longer see it.

#include <QString>

namespace RightsNow {

extern const QString GoneText;

// Says why the change was refused and reads CurUser's rights again.
void refused();

} // namespace RightsNow
