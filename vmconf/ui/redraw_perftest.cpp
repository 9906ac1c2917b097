// Redraw cost: a full-screen form whose every row changes with each key
// (a list box paging up and down), drawn N times on the headless screen and
// through the ncurses backend into a file. Prints CPU microseconds per
// redraw, the terminal bytes per redraw, and peak memory. The terminal output
// stays in the file named on the command line, for a comparison with cat.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "vmconf/ui/ui.h"

namespace ui = vmconf::ui;

namespace {

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

class FullScreen : public ui::Form {
 public:
  FullScreen() {
    Place(0, 0, 25, 80);
    R.Place(0, 0, 25, 80);
    R.SetCaption("Velmoranthicus Statistik");
    L.Place(0, 0, 23, 50);
    L.SetColors(ui::kLightGray, ui::kBlue);
    for (int i = 0; i < 400; ++i)
      L.AddItem("/FIDO/BRETT." + std::to_string(1000 + i) + ui::FromUtf8(" Grüße ÄÖÜ ╔═╗") +
                "\t\t\t\t\t\xFE\x01\x02");
    L.SetListIndex(0);
    T.Place(0, 51, 23, 27);
    T.SetMultiLine(true);
    T.SetScrollBars(ui::ScrollBars::kVertical);
    std::string text;
    for (int i = 0; i < 300; ++i) text += "Zeile " + std::to_string(i) + ui::FromUtf8(" mit Umlauten äöü\r\n");
    T.SetText(text);
  }
  ui::Frame R{*this};
  ui::ListBox L{R};
  ui::TextBox T{R};
};

double Measure(ui::ScreenSink& sink, int n) {
  ui::VirtualClock clock;
  ui::ScriptInput input(&clock);
  ui::Application app(sink, input, clock);
  FullScreen f;
  f.Show();
  app.Refresh();
  for (int i = 0; i < n; ++i) input.Press(i % 2 ? ui::kKeyPageUp : ui::kKeyPageDown);
  double start = CpuSeconds();
  app.Run();
  return (CpuSeconds() - start) / n;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = 5000;
  std::string out_path = argc > 1 ? argv[1] : "/dev/null";
  ui::MemoryScreen memory;
  double headless = Measure(memory, n);
  std::FILE* out = std::fopen(out_path.c_str(), "wb");
  std::FILE* in = std::fopen("/dev/null", "rb");
  if (!out || !in) {
    std::fprintf(stderr, "ui_perftest: %s nicht zu öffnen\n", out_path.c_str());
    return 1;
  }
  // A file has no size of its own: the terminal is as large as the desktop.
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  std::string error;
  double terminal = 0;
  long bytes = 0;
  {
    auto term = ui::NcursesTerminal::OpenOn("xterm-256color", out, in, &error);
    if (!term) {
      std::fprintf(stderr, "ui_perftest: %s\n", error.c_str());
      return 1;
    }
    long before = std::ftell(out);
    terminal = Measure(*term, n);
    std::fflush(out);
    bytes = (std::ftell(out) - before) / n;
  }
  std::fclose(out);
  std::fclose(in);
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  std::printf("redraws %d\n", n);
  std::printf("headless_us_per_redraw %.2f\n", headless * 1e6);
  std::printf("terminal_us_per_redraw %.2f\n", terminal * 1e6);
  std::printf("terminal_bytes_per_redraw %ld\n", bytes);
  std::printf("peak_rss_kb %ld\n", ru.ru_maxrss);
  return 0;
}
