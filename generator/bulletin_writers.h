#pragma once

// The forms of a bulletin, each drawn from its model (bulletin_paint.h):
// the three a BBS shows its callers (LASTCALL.ASC, .ANS, .AVT, in
// ascii_bulletin.cpp, ansi_bulletin.cpp, avatar_bulletin.cpp), and two for
// today's screens (text_bulletin.cpp, html_terminal.cpp).

#include <string>
#include <string_view>

#include "generator/bulletin_model.h"

namespace vd {

inline constexpr std::string_view kLineEnd = "\r\n";

// CP437 with CR LF line ends; a form feed first, Ctrl-A last.
std::string ComposeAsciiBulletin(const BulletinModel& model);
// The same text with ANSI colours and cursor moves for leading blanks.
std::string ComposeAnsiBulletin(const BulletinModel& model);
// The same text with AVATAR attributes and repeat codes.
std::string ComposeAvatarBulletin(const BulletinModel& model);

// What the terminal page says of itself: its title (UTF-8, never blank)
// and the link to the callers page written beside it, if one was (the
// address as html_text.h's RelativeLink gives it).
struct TerminalPage {
    std::string_view title;
    std::string accessibleLink;
};

// The plain bulletin in UTF-8 with LF line ends, and the ANSI one as a web
// page that looks like a terminal; neither with the closing prompt.
std::string ComposeUtf8TextBulletin(const BulletinModel& model);
std::string ComposeHtmlTerminal(const BulletinModel& model, const TerminalPage& about);

}  // namespace vd
