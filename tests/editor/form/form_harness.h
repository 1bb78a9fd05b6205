#pragma once

// Runs forms on the headless terminal from a script of keys and mouse
// actions, and reads back what the user would see.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/short_string.h"
#include "editor/form/form_engine.h"
#include "editor/screen/key_codes.h"
#include "editor/screen/screen.h"
#include "tests/support/headless_terminal.h"

namespace vd::test {

// One scripted input: a plain key, an extended key (by its code), a move
// of the mouse pointer or a click of a mouse button.
struct Input {
    enum class Kind : uint8_t { Plain, Extended, Move, Click, Break };
    Kind kind = Kind::Plain;
    uint8_t code = 0;  // the key code, or the button for a click
    int columns = 0, rows = 0;

    friend bool operator==(const Input&, const Input&) = default;
};
std::ostream& operator<<(std::ostream& out, const Input& input);
std::ostream& operator<<(std::ostream& out, const std::vector<Input>& inputs);

Input Plain(uint8_t c);
Input Ext(uint8_t code);  // KeyUp, KeyF10, ... (scan code = code - 128)
Input MouseMove(int columns, int rows);
Input Click(uint8_t button);  // terminal::kLeftButton or kRightButton
Input CtrlBreak();
// One plain input per character.
std::vector<Input> Typed(std::string_view cp437);
// Joins scripts: Keys(Typed("12"), Ext(KeyDown), ...).
template <class... Parts>
std::vector<Input> Keys(Parts&&... parts);

// The headless terminal with a script of Inputs, keeping every image it
// was shown (prompts are on the screen only while they wait for a key).
class ScriptTerminal : public HeadlessTerminal {
public:
    using HeadlessTerminal::HeadlessTerminal;
    void Play(const std::vector<Input>& script);
    void Show(const terminal::ScreenView& view) override;

    // An image as shown: its cells (RowText, AttrAt) and the cursor.
    struct Frame : terminal::CellGrid {
        int cursorColumn, cursorRow;
    };
    const std::vector<Frame>& Frames() const { return frames_; }
    // The first frame whose row holds text, if any.
    const Frame* FrameWithRow(int row, const std::string& text) const;

private:
    std::vector<Frame> frames_;
};

// The variables a test form binds.
struct FormVars {
    std::array<ShortString<255>, 3> texts;
    std::array<uint8_t, 4> bytes{};
    uint16_t word = 0;
    int16_t integer = 0;
    int32_t longint = 0;
    double real = 0;
    uint16_t date = 0;
};

// A terminal, a screen and an engine, fresh for each run.
struct FormRig {
    explicit FormRig(HeadlessTerminal::Options options = {}, form::FormHeap heap = form::FormHeap());
    ScriptTerminal terminal;
    Screen screen;
    form::FormEngine engine;
};

using FormDefinition = std::function<void(form::FormEngine&, FormVars&)>;

// What a run left: the variables, LastKey, the screen and the sounds.
struct FormOutcome {
    FormVars vars;
    uint8_t lastKey = 0;
    uint8_t current = 0;
    bool insertMode = true;
    ScreenCells cells;
    int beeps = 0;         // 750 Hz tones
    int keysLeft = 0;      // script arrivals never read

    std::string Text(int column, int row, int length) const;  // CP437
    uint8_t Attr(int column, int row) const { return cells.AttrAt(column, row); }
};

// Defines the form on a fresh rig, sets the variables to start, plays the
// inputs and runs Edit_Fields(1) to its end.
FormOutcome RunForm(const FormDefinition& define, const FormVars& start, const std::vector<Input>& inputs,
                    FormRig* rig = nullptr);

// The three-field test form: text field 1 on row 3 (mask of 10 "*"),
// byte field 2 on row 4 ("***", 1-200), byte field 3 on row 5 ("**",
// 0-15), all at column 19, linked in a ring like vdconfig's, with help
// messages at column 2 of row 24 and vdconfig's colours.
void DefineRing(form::FormEngine& engine, FormVars& vars);

inline constexpr char kFill = static_cast<char>(250);

// Implementation of Keys.
inline void AppendInputs(std::vector<Input>& out, const Input& input) { out.push_back(input); }
inline void AppendInputs(std::vector<Input>& out, const std::vector<Input>& inputs) {
    out.insert(out.end(), inputs.begin(), inputs.end());
}
template <class... Parts>
std::vector<Input> Keys(Parts&&... parts) {
    std::vector<Input> out;
    (AppendInputs(out, parts), ...);
    return out;
}

}  // namespace vd::test
