/*
 * Holds the refusal text and its handler, which shows it with an error icon.
 */
#include "RightsNow.h"

#include "General.h"
#include "MsgKinds.h"
#include "UnitUsers.h"

namespace RightsNow {

const QString GoneText = QStringLiteral(
    "مجوزهای شما پس از ورود به سیستم تغییر كرده است و این كار انجام نشد؛ پنجره با مجوزهای كنونی شما بازخوانی میشود.");

void refused()
{
    ShowMsg(GoneText, MsgOkOnly, IconError);
    // Skipped when nobody is signed in.
    if (CurUser)
        CurUser->ReloadUserUtils();
}

} // namespace RightsNow
