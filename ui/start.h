#pragma once

#include <functional>

namespace tessivar {

class App;

// The program: the fonts, the window, the event loop until the window closes. Qt sees only
// the program name, so no toolkit option changes the window. A first argument is a MIDI file
// to open, as the desktop's "Open with" passes it. `before_show` lets a caller watch the window.
int run_program(int argc, char** argv, const std::function<void(App&)>& before_show = {});

}  // namespace tessivar
