#include "generator/bulletin_layout.h"
#include "platform/cp437.h"

namespace vd {

// The plain bulletin for a Unix screen (motd, finger, gopher): UTF-8, LF
// line ends, and without what only a BBS acts on: the form feed before the
// title and the closing "[ENTER]" prompt with its Ctrl-A, which would ask a
// reader to press a key nothing waits for. The blank row kept before that
// prompt goes too: the text ends with the last row's line end.
std::string ComposeUtf8TextBulletin(const BulletinData& d) {
    std::string ascii = ComposeAsciiBulletin(d);
    std::string_view view = ascii;
    if (view.starts_with(kFormFeed)) view.remove_prefix(1);
    std::string closing = std::string(kClosingPrompt) + kCtrlA;
    if (view.ends_with(closing)) view.remove_suffix(closing.size());

    std::string text;
    text.reserve(view.size() + view.size() / 4);
    for (size_t at = 0; at < view.size(); ++at) {
        if (view.substr(at, kLineEnd.size()) == kLineEnd) {
            text += '\n';
            at += kLineEnd.size() - 1;
        } else {
            AppendUtf8(text, Cp437ToUnicode(static_cast<uint8_t>(view[at])));
        }
    }
    while (text.ends_with("\n\n")) text.pop_back();
    return text;
}

}  // namespace vd
