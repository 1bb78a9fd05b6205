/*
 * Runs a form from a script and collects what it leaves behind. RunForm lets a definition set up
 * the engine, queues the inputs in the terminal and then starts Edit_Fields, which takes them from
 * there. Meanwhile the terminal keeps a copy of each image it is shown, for tests that need the
 * screen as it was before the form ended.
 */
#include "tests/editor/form/form_harness.h"

namespace vd::test {

std::ostream& operator<<(std::ostream& out, const Input& input) {
    switch (input.kind) {
        case Input::Kind::Plain: return out << KeyCode{input.code, false};
        case Input::Kind::Extended: return out << KeyCode{input.code, true};
        case Input::Kind::Move: return out << "mouse move (" << input.columns << ", " << input.rows << ")";
        case Input::Kind::Click: return out << (input.code == terminal::kLeftButton ? "left click" : "right click");
        case Input::Kind::Break: return out << "Ctrl-Break";
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const std::vector<Input>& inputs) {
    out << "[";
    for (size_t i = 0; i < inputs.size(); ++i) out << (i ? ", " : "") << inputs[i];
    return out << "]";
}

Input Plain(uint8_t c) { return Input{Input::Kind::Plain, c}; }
Input Ext(uint8_t code) { return Input{Input::Kind::Extended, code}; }
Input MouseMove(int columns, int rows) { return Input{Input::Kind::Move, 0, columns, rows}; }
Input Click(uint8_t button) { return Input{Input::Kind::Click, button}; }
Input CtrlBreak() { return Input{Input::Kind::Break}; }

std::vector<Input> Typed(std::string_view cp437) {
    std::vector<Input> out;
    // Through uint8_t, because characters from 128 up are negative where char is signed.
    for (char c : cp437) out.push_back(Plain(static_cast<uint8_t>(c)));
    return out;
}

void ScriptTerminal::Play(const std::vector<Input>& script) {
    for (const Input& input : script) {
        switch (input.kind) {
            case Input::Kind::Plain: Key(input.code); break;
            // Code 200, for instance, goes out as scan code 72. Codes below 128 would wrap around.
            case Input::Kind::Extended: ExtendedKey(static_cast<uint8_t>(input.code - 128)); break;
            case Input::Kind::Move: MouseMove(input.columns, input.rows); break;
            // Press and release go in together, so a click is one arrival.
            case Input::Kind::Click: Arrive({ButtonEvent(input.code, true), ButtonEvent(input.code, false)}); break;
            case Input::Kind::Break: Break(); break;
        }
    }
}

void ScriptTerminal::Show(const terminal::ScreenView& view) {
    HeadlessTerminal::Show(view);
    frames_.push_back(Frame{view.cells, view.cursorColumn, view.cursorRow});
}

// The whole row must equal text, blanks included. The pointer is good only until the next Show,
// which may move the frames.
const ScriptTerminal::Frame* ScriptTerminal::FrameWithRow(int row, const std::string& text) const {
    for (const Frame& frame : frames_)
        if (frame.RowText(row) == text) return &frame;
    return nullptr;
}

FormRig::FormRig(HeadlessTerminal::Options options, form::FormHeap heap)
    : terminal(options), screen(terminal), engine(screen, heap) {
    // The members are built in the order terminal, screen, engine, each using the one before.
    screen.Start();
}

std::string FormOutcome::Text(int column, int row, int length) const {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(cells.CharAt(column + i, row));
    return text;
}

FormOutcome RunForm(const FormDefinition& define, const FormVars& start, const std::vector<Input>& inputs,
                    FormRig* rig) {
    FormRig own;
    FormRig& r = rig ? *rig : own;
    FormOutcome outcome;
    // The variables are copied before define runs because the fields are bound to this copy. A rig
    // passed in keeps those bindings, so it must not edit the same form again after the return.
    outcome.vars = start;
    define(r.engine, outcome.vars);
    r.terminal.Play(inputs);
    r.engine.Edit_Fields(1);
    outcome.lastKey = r.engine.LastKey();
    outcome.current = r.engine.Active().Current;
    outcome.insertMode = r.engine.Active().InsertMode;
    outcome.cells = r.screen.Cells();
    for (const auto& effect : r.terminal.Effects())
        if (effect == Effect::SoundOf(750)) ++outcome.beeps;
    outcome.keysLeft = static_cast<int>(r.terminal.ArrivalsLeft());
    return outcome;
}

void DefineRing(form::FormEngine& e, FormVars& vars) {
    // The order matters: Add_Field, bindings and messages need the fields, which go into the
    // active table.
    e.Create_Tables(1);
    e.Activate_Table(1);
    e.Create_Fields(3);
    e.Set_Colours(14, 1, 7, 1, 11, 1);
    // Up and previous lead from field 1 to 3, down and next to 2.
    e.Add_Field(1, 3, 2, 3, 2, 19, 3);
    e.Add_Field(2, 1, 3, 1, 3, 19, 4);
    e.Add_Field(3, 2, 1, 2, 1, 19, 5);
    e.Set_String_Field(1, vars.texts[0], std::string(10, '*'));
    e.Set_Byte_Field(2, vars.bytes[0], "***", 1, 200);
    e.Set_Byte_Field(3, vars.bytes[1], "**", 0, 15);
    e.Add_Message(1, 2, 24, "Text help");
    e.Add_Message(2, 2, 24, "Callers help");
    e.Add_Message(3, 2, 24, "Colour help");
}

}  // namespace vd::test
