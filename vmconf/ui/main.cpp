// uidemo: the demo form on the real terminal. With a file argument, the
// name field's bytes and the note's bytes are written there at the end
// (for the terminal test).
#include <cstdio>
#include <string>

#include "vmconf/ui/demo_form.h"

int main(int argc, char** argv) {
  namespace ui = vmconf::ui;
  std::string error;
  auto term = ui::NcursesTerminal::Open(&error);
  if (!term) {
    std::fprintf(stderr, "uidemo: %s\n", error.c_str());
    return 1;
  }
  ui::SteadyClock clock;
  std::string name, note;
  {
    ui::Application app(*term, *term, clock);
    ui::DemoForm demo;
    demo.TName.LostFocus = [&] { name = demo.TName.Text(); };
    demo.Unload = [&] {
      name = demo.TName.Text();
      note = demo.TNotiz.Text();
      for (int i = 0; i < demo.LNamen.ListCount(); ++i) name += "|" + demo.LNamen.List(i);
    };
    demo.Show();
    app.Run();
  }
  term.reset();
  if (argc > 1) {
    if (std::FILE* f = std::fopen(argv[1], "wb")) {
      std::fwrite(name.data(), 1, name.size(), f);
      std::fputc('\n', f);
      std::fwrite(note.data(), 1, note.size(), f);
      std::fclose(f);
    }
  }
  return 0;
}
