#pragma once

#include <functional>

namespace tessivar {

class App;

// The program: the fonts, the window, the event loop until the window closes. Qt sees only
// the program name, so no argument is read. `before_show` lets a caller watch the window.
int run_program(char* program_name, const std::function<void(App&)>& before_show = {});

}  // namespace tessivar
