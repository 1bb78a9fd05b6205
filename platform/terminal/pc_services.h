#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/terminal/mouse_driver.h"
#include "platform/terminal/terminal.h"

namespace vd::terminal {

// What a PC gave the editor besides its screen memory: the keyboard service
// (a key-waiting test and a blocking read that yields a character, or 0 and
// then the scan code), the mouse driver, the video mode, tone and delay.
// Built on a Terminal; the screen image comes from the source set with
// SetScreenSource and is shown whenever the program is about to wait for
// input or pause, never on each write.
class PcServices {
public:
    explicit PcServices(Terminal& terminal);

    void SetScreenSource(std::function<ScreenView()> source);
    void Flush();

    // Video mode: 3 (colour text) or 7 (monochrome).
    uint8_t VideoMode() const;

    // Keyboard service. Ctrl-C or Ctrl-Break, once it has arrived, ends the
    // program at the next of these calls: the keys waiting are dropped and
    // ProgramExit{255, "^C\n"} is thrown, so the terminal is restored while
    // the stack unwinds. A typed character that the PC cannot have gives
    // no key and sounds the bell (as a tone below, once a burst).
    bool KeyPressed();
    uint8_t ReadKey();

    // Mouse driver, functions 0, 3, 4 and 5. Reset answers 0 when the
    // terminal does not report the pointer; the others then do nothing.
    uint16_t MouseReset();
    MouseDriver::Status MouseState();
    void MouseSetPosition(int16_t x, int16_t y);
    uint16_t MousePressCount(uint16_t button);

    // Blocks until new keyboard or mouse input has arrived, instead of the
    // busy poll a PC program would run.
    void WaitForInput();

    // A tone is the terminal's bell, rung at once. Input that is already
    // waiting cuts the pause of a tone short, and tones within one burst of
    // input (keys that arrived without the program having to wait for
    // them, as in a paste) ring the bell once.
    void Sound(uint16_t hertz);
    void NoSound();
    void Delay(unsigned milliseconds);

private:
    void Pump(bool wait);
    void CheckBreak();

    Terminal& terminal_;
    std::function<ScreenView()> source_;
    MouseDriver mouse_;
    bool mousePresent_ = false;
    std::deque<PcKey> keys_;
    bool scanPending_ = false;  // the 0 of an extended key was read; its scan code comes next
    uint8_t pendingScan_ = 0;
    bool breakPending_ = false;
    std::vector<InputEvent> arrived_;
    bool toneOn_ = false;
    bool bellInBurst_ = false;  // rung since the program last waited for input
};

}  // namespace vd::terminal
