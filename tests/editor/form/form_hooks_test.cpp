// The four hooks, their action codes, and a form run twice.

#include <gtest/gtest.h>

#include "tests/editor/form/form_harness.h"

namespace vd::test {
namespace {

// The form shows texts[0] in field 1 on row 3 and bytes[1] in field 3 on row 5, so a form nobody
// has touched reads "abc" and "7" there.
FormVars Start() {
    FormVars vars;
    vars.texts[0] = ShortString<255>("abc");
    vars.bytes[0] = 10;
    vars.bytes[1] = 7;
    return vars;
}

// The hook notes LastKey before each key is acted on. At x nothing has been handled yet, so it is
// 0. At a it is 0 again, because x was turned into 0 and not remembered as x. At Esc it is a.
TEST(KeyHook, SwallowingAKeyStillRedisplaysAndSetsLastKeyTo0) {
    FormRig rig;
    // Declared outside define because the hook runs after define has returned and still writes to
    // it.
    std::vector<uint8_t> lastKeys;
    auto define = [&](form::FormEngine& e, FormVars& v) {
        DefineRing(e, v);
        e.Active().KeyHook = [&](uint8_t& key, uint8_t&, uint8_t&) {
            lastKeys.push_back(e.LastKey());
            if (key == 'x') key = 0;
        };
    };
    const FormOutcome out = RunForm(define, Start(), Keys(Typed("xa"), Plain(KeyEsc)), &rig);
    EXPECT_EQ(lastKeys, (std::vector<uint8_t>{0, 0, 'a'}));
    EXPECT_EQ(out.beeps, 0);
    EXPECT_EQ(out.Text(19, 3, 4), "abca");
    EXPECT_EQ(out.lastKey, KeyEsc);
}

TEST(KeyHook, ASwallowedKeyRefusedByTheAcceptSetMakesNoSound) {
    auto define = [](form::FormEngine& e, FormVars& v) {
        // Set before DefineRing so that the fields are defined with this set. The set holds
        // neither x nor y, and also not 0, which is what the hook turns x into.
        e.FieldDefaults().AcceptSet = form::KeySetOf({'a'});
        DefineRing(e, v);
        e.Active().KeyHook = [](uint8_t& key, uint8_t&, uint8_t&) {
            if (key == 'x') key = 0;
        };
    };
    const FormOutcome out = RunForm(define, Start(), Keys(Typed("xy"), Plain(KeyEsc)));
    EXPECT_EQ(out.beeps, 1);  // only y
}

// Naming another field does not use up the key. The j is typed behind the 7 of field 3, and field
// 1 keeps "abc". Esc then leaves without storing, so "7j" is checked on the screen.
TEST(KeyHook, ChangingTheFieldMovesThereAndTheKeyActsInTheNewField) {
    auto define = [](form::FormEngine& e, FormVars& v) {
        DefineRing(e, v);
        e.Active().KeyHook = [](uint8_t& key, uint8_t& field, uint8_t&) {
            if (key == 'j') field = 3;
        };
    };
    const FormOutcome out = RunForm(define, Start(), Keys(Typed("j"), Plain(KeyEsc)));
    EXPECT_EQ(out.current, 3);
    EXPECT_EQ(out.Text(19, 5, 2), "7j");
    EXPECT_EQ(out.vars.texts[0].text, "abc");
}

TEST(KeyHook, Action99EndsTheFormWithThatKey) {
    auto define = [](form::FormEngine& e, FormVars& v) {
        DefineRing(e, v);
        e.Active().KeyHook = [](uint8_t& key, uint8_t&, uint8_t& action) {
            if (key == 'q') action = form::kActionShowAllAndLeave;
        };
    };
    // There is no Esc in the script: the action itself has to end the form. The z makes the field
    // read "abcz" without storing it, so a reload from the variable is visible as the z
    // disappearing.
    const FormOutcome out = RunForm(define, Start(), Keys(Typed("zq")));
    EXPECT_EQ(out.lastKey, 'q');
    EXPECT_EQ(out.keysLeft, 0);
    // Show_All_Fields reloaded the field from its variable.
    EXPECT_EQ(out.Text(19, 3, 4), std::string("abc") + kFill);
}

TEST(KeyHook, Action1ReloadsTheCurrentFieldAnd2EveryField) {
    for (const uint8_t action : {form::kActionReloadField, form::kActionShowAll}) {
        SCOPED_TRACE(int{action});
        // The hook must change the variables the form is bound to, and those are the ones handed
        // to define, not the value Start() returned. The pointer carries them out to the hook.
        FormVars* bound = nullptr;
        auto define = [&](form::FormEngine& e, FormVars& v) {
            bound = &v;
            DefineRing(e, v);
            e.Active().KeyHook = [&, action](uint8_t& key, uint8_t&, uint8_t& act) {
                if (key != 'r') return;
                bound->texts[0] = ShortString<255>("new");
                bound->bytes[1] = 9;
                // The r is swallowed so that it is not typed into the field that the action
                // reloads.
                key = 0;
                act = action;
            };
        };
        const FormOutcome out = RunForm(define, Start(), Keys(Typed("xyz"), Plain('r'), Plain(KeyEsc)));
        // The fill character in the fourth cell shows that the typed text is gone. Without the
        // reload the field would read "abcxyz" and the cell would hold x.
        EXPECT_EQ(out.Text(19, 3, 4), std::string("new") + kFill);
        // Both runs change bytes[1] to 9, but field 3 is not the current field. Reloading one
        // field leaves the old 7 on the screen, while showing all fields brings up the 9.
        EXPECT_EQ(out.Text(19, 5, 2), std::string(action == form::kActionShowAll ? "9" : "7") + kFill);
    }
}

TEST(LeaveHook, NextOfZeroGoesBackIntoTheFieldJustLeftAndStoresIt) {
    int calls = 0;
    auto define = [&](form::FormEngine& e, FormVars& v) {
        DefineRing(e, v);
        e.Active().LeaveHook = [&](uint8_t& next, uint8_t&) {
            ++calls;
            next = 0;
        };
    };
    const FormOutcome out = RunForm(define, Start(), Keys(Typed("d"), Plain(KeyTab), Plain(KeyEsc)));
    // Tab causes the single call. Esc ends the form without asking the leave hook, or there would
    // be two.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(out.current, 1);
    // Tab stored the text before the form went back into field 1. The Esc that follows stores
    // nothing, so the d can have come from Tab alone.
    EXPECT_EQ(out.vars.texts[0].text, "abcd");
}

// Tab in field 1 would follow the link to field 2, and the hook sends it to 3.
TEST(LeaveHook, ANamedFieldReplacesTheLink) {
    auto define = [](form::FormEngine& e, FormVars& v) {
        DefineRing(e, v);
        e.Active().LeaveHook = [](uint8_t& next, uint8_t&) { next = 3; };
    };
    const FormOutcome out = RunForm(define, Start(), Keys(Plain(KeyTab), Plain(KeyEsc)));
    EXPECT_EQ(out.current, 3);
}

TEST(EnterHook, RedirectsUntilItAgrees) {
    std::vector<uint8_t> entered;
    auto define = [&](form::FormEngine& e, FormVars& v) {
        DefineRing(e, v);
        e.Active().EnterHook = [&](uint8_t& field, uint8_t&) {
            entered.push_back(field);
            if (field == 2) field = 3;
        };
    };
    const FormOutcome out = RunForm(define, Start(), Keys(Plain(KeyTab), Plain(KeyEsc)));
    // The 1 is the start of the form. Tab then offers 2, the hook names 3, and it is asked once
    // more about 3. It leaves that one alone, which settles the move.
    EXPECT_EQ(entered, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(out.current, 3);
}

TEST(EnterHook, Action99AtTheStartEndsTheFormBeforeAnyKey) {
    FormRig rig;
    FormVars vars = Start();
    DefineRing(rig.engine, vars);
    rig.engine.Active().EnterHook = [](uint8_t&, uint8_t& action) { action = form::kActionShowAllAndLeave; };
    rig.terminal.Play(Keys(Plain('x')));
    rig.engine.Edit_Fields(1);
    // The x is still waiting, so the form ended without reading a key.
    EXPECT_EQ(rig.terminal.ArrivalsLeft(), 1u);
    EXPECT_TRUE(rig.engine.Done());
}

TEST(InsertHook, IsCalledAtTheStartAndOnIns) {
    FormRig rig;
    FormVars vars = Start();
    std::vector<bool> calls;
    DefineRing(rig.engine, vars);
    rig.engine.Active().InsertHook = [&](bool on) { calls.push_back(on); };
    rig.terminal.Play(Keys(Ext(KeyIns), Ext(KeyIns), Ext(KeyIns), Plain(KeyEsc)));
    rig.engine.Edit_Fields(1);
    // The first call reports insert mode as the form starts. The three Ins keys then switch it
    // off, on and off again.
    EXPECT_EQ(calls, (std::vector<bool>{true, false, true, false}));
    // The hook replaced the default, which would have made a block cursor.
    EXPECT_EQ(rig.screen.Cells().Cursor(), terminal::CursorShape::Underline);
}

TEST(EditFields, ASecondRunKeepsTextsAndModeAndDoesNotRedraw) {
    FormRig rig;
    FormVars vars = Start();
    DefineRing(rig.engine, vars);
    rig.terminal.Play(Keys(Typed("x"), Ext(KeyIns), Plain(KeyEsc)));
    rig.engine.Edit_Fields(1);
    rig.screen.Video().WriteAt(19, 4, 7, 0, "ZZZ");  // only a redraw of every field would cover this
    rig.terminal.Play(Keys(Plain(KeyEsc)));
    // Starts in field 3 so that neither the field left by the first run nor the one entered now
    // lies on row 4, where the ZZZ stands.
    rig.engine.Edit_Fields(3);
    // Esc did not store the x in the variable, so "abcx" can only be the engine's own text,
    // carried over from the first run.
    EXPECT_EQ(rig.engine.Field(1).Value, "abcx");
    EXPECT_FALSE(rig.engine.Active().InsertMode);
    EXPECT_EQ(rig.screen.Cells().RowText(4).substr(18, 3), "ZZZ");
    EXPECT_EQ(rig.engine.Active().Current, 3);
}

TEST(EditFields, AStartOutsideTheFieldsStartsAtField1) {
    // The form has three fields: 0 lies just below the range, 4 just above it and 200 far outside.
    for (const uint8_t start : {uint8_t{0}, uint8_t{4}, uint8_t{200}}) {
        FormRig rig;
        FormVars vars = Start();
        DefineRing(rig.engine, vars);
        rig.terminal.Play(Keys(Plain(KeyEsc)));
        rig.engine.Edit_Fields(start);
        EXPECT_EQ(rig.engine.Active().Current, 1) << int{start};
    }
}

TEST(EditFields, ALinkOf0LeavesTheFormAfterStoring) {
    auto define = [](form::FormEngine& e, FormVars& v) {
        DefineRing(e, v);
        // Defining field 1 again replaces its links with 0. Its tie to texts[0] stays, as the
        // stored "abcd" shows.
        e.Add_Field(1, 0, 0, 0, 0, 19, 3);
    };
    const FormOutcome out = RunForm(define, Start(), Keys(Typed("d"), Ext(KeyDown)));
    EXPECT_EQ(out.vars.texts[0].text, "abcd");
    EXPECT_EQ(out.lastKey, KeyDown);
    EXPECT_EQ(out.keysLeft, 0);
}

TEST(Beep, BeepOnOffSilencesTheBeep) {
    auto define = [](form::FormEngine& e, FormVars& v) {
        DefineRing(e, v);
        e.Active().BeepOn = false;
    };
    FormRig rig;
    const FormOutcome out = RunForm(define, Start(), Keys(Ext(KeyPgUp), Plain(KeyEsc)), &rig);
    EXPECT_EQ(out.beeps, 0);
    FormRig loud;
    // The same key without the switch, to show that PgUp does beep and that the silence above
    // comes from BeepOn.
    RunForm(DefineRing, Start(), Keys(Ext(KeyPgUp), Plain(KeyEsc)), &loud);
    const std::vector<Effect> beep = {Effect::SoundOf(750), Effect::PauseOf(150), Effect::Silence()};
    const auto& effects = loud.terminal.Effects();
    // Looks for the three effects as one unbroken run, whatever else the terminal recorded before
    // or after them.
    EXPECT_NE(std::search(effects.begin(), effects.end(), beep.begin(), beep.end()), effects.end());
}

}  // namespace
}  // namespace vd::test
