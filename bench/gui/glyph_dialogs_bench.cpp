// Figures of the glyph dialogs on the offscreen platform: a stroke painted across the large
// editor's grid (one mouse move with the button held, to the grid repainted), and the list
// dialog's page switch (the page drawn and the dialog repainted). Targets: under 5 ms a mouse
// move, under 20 ms a page switch.
//
// Then, against the simulator over loopback TCP (the whole program in this process), the
// list's register all and read all of every size with "高速": the wall time of each run and the
// processor time the program takes. Target: 256 large glyphs registered in under 3 s.
//
//     gui_glyph_bench [--fast-runs-only] [benchmark options]
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>

#include "bench_support.h"
#include "dialog_fixture.h"
#include "sim_client.h"
#include "gui/glyphs/glyph_editor_dialog.h"
#include "gui/glyphs/glyph_list_dialog.h"
#include "core/glyphs/glyph_picture.h"
#include "gui/glyphs/pixel_view.h"

namespace {

void send_mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Each pass drags along one row of the grid's editable cells, painting, then erasing on the
// next pass, so that every move changes a pixel and the grid is drawn again.
void BM_EditorStrokeAcrossTheLargeGrid(benchmark::State& state)
{
    DialogFixture f;
    GlyphEditorDialog editor(f.context, tqz::GlyphSize::large);
    editor.show();
    PixelView* grid = editor.grid();
    const tqz::EditorGeometry& e = tqz::editor_geometry(tqz::GlyphSize::large);
    const auto centre = [&](int row, int column) {
        return QPoint(column * e.cell_width + e.cell_width / 2, row * e.cell_height + e.cell_height / 2);
    };
    int column = 1;
    int row = 1;
    Qt::MouseButton button = Qt::LeftButton;
    send_mouse(grid, QEvent::MouseButtonPress, centre(row, column), button, button);
    for (auto _ : state) {
        ++column;
        if (column > 46) {
            state.PauseTiming();
            send_mouse(grid, QEvent::MouseButtonRelease, centre(row, 46), button, Qt::NoButton);
            button = button == Qt::LeftButton ? Qt::RightButton : Qt::LeftButton;
            if (button == Qt::LeftButton)
                row = row % 46 + 1;  // rows 1..46: the editable ones
            column = 1;
            send_mouse(grid, QEvent::MouseButtonPress, centre(row, column), button, button);
            state.ResumeTiming();
            continue;
        }
        send_mouse(grid, QEvent::MouseMove, centre(row, column), Qt::NoButton, button);
        grid->repaint();
    }
    send_mouse(grid, QEvent::MouseButtonRelease, centre(row, column), button, Qt::NoButton);
}
BENCHMARK(BM_EditorStrokeAcrossTheLargeGrid)->Unit(benchmark::kMillisecond);

void BM_ListPageSwitch(benchmark::State& state)
{
    const auto size = static_cast<tqz::GlyphSize>(state.range(0));
    DialogFixture f;
    // Every glyph half lit, so that no page is drawn from empty glyphs only.
    for (int index = 0; index < tqz::glyph_geometry(size).registrations; ++index) {
        std::span<char> slot = tqz::glyph_slot(f.image, size, index);
        for (std::size_t i = 0; i < slot.size(); ++i)
            slot[i] = (i + static_cast<std::size_t>(index)) % 2 ? 'A' : '5';
    }
    GlyphListDialog list(f.context, size);
    list.show();
    auto* page = list.findChild<QComboBox*>(QStringLiteral("page"));
    int next = 0;
    for (auto _ : state) {
        next = (next + 1) % page->count();
        page->setCurrentIndex(next);
        list.repaint();
    }
    state.SetLabel(size == tqz::GlyphSize::large    ? "large"
                   : size == tqz::GlyphSize::medium ? "medium"
                                                    : "small");
}
BENCHMARK(BM_ListPageSwitch)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

const char* size_name(tqz::GlyphSize size)
{
    return size == tqz::GlyphSize::large ? "large" : size == tqz::GlyphSize::medium ? "medium" : "small";
}

// Runs the event loop, as the program's own does (sleeping only in it), until `done`:
// QTest::qWaitFor would sleep 10 ms between its passes.
bool wait_until(const std::function<bool()>& done, int timeout_ms)
{
    return loop_until(done, timeout_ms, 20);
}

// One run of the list: the press, then the event loop until the run has ended.
bool time_run(GlyphListDialog& list, const char* button, double& wall_s, double& cpu_s)
{
    QElapsedTimer wall;
    const double cpu_before = cpu_seconds();
    wall.start();
    list.findChild<QPushButton*>(QString::fromLatin1(button))->click();
    const bool ended = wait_until([&] { return !list.glyph_run_active(); }, 120000);
    wall_s = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    cpu_s = cpu_seconds() - cpu_before;
    return ended;
}

int measure_fast_runs()
{
    SimClient rig;
    if (!rig.start()) {
        std::printf("fast glyph runs: %s\n", qPrintable(rig.error));
        return 1;
    }
    std::printf("glyph list runs with 高速 against the simulator over loopback TCP:\n");
    double large_per_glyph = 0;
    int frames = 0;
    for (const tqz::GlyphSize size : tqz::kGlyphSizes) {
        const int count = tqz::glyph_geometry(size).registrations;
        for (int index = 0; index < count; ++index) {
            std::span<char> slot = tqz::glyph_slot(rig.app->image(), size, index);
            for (std::size_t i = 0; i < slot.size(); ++i)
                slot[i] = tqz::glyph_digit_char(
                    static_cast<int>((i * 7 + static_cast<std::size_t>(index)) % 16));
        }
        GlyphListDialog list(rig.app->dialogs(), size);
        list.show();
        list.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
        double wall = 0;
        double cpu = 0;
        if (!time_run(list, "register_all", wall, cpu) || !rig.sim->wait_for_frames(frames + count)) {
            std::printf("  %s: the register run did not end\n", size_name(size));
            return 1;
        }
        frames += count;
        std::printf("  register all, %-6s %3d glyphs: %.3f s (%.2f ms a glyph), processor %.3f s\n",
                    size_name(size), count, wall, wall * 1000 / count, cpu);
        if (size == tqz::GlyphSize::large)
            large_per_glyph = wall / count;
        if (!time_run(list, "read_all", wall, cpu) || !rig.sim->wait_for_frames(frames + count)) {
            std::printf("  %s: the read run did not end\n", size_name(size));
            return 1;
        }
        frames += count;
        std::printf("  read all,     %-6s %3d glyphs: %.3f s (%.2f ms a glyph), processor %.3f s\n",
                    size_name(size), count, wall, wall * 1000 / count, cpu);
        list.done(2);
    }
    // The large size has 70 registrations: 256 of them at the rate measured.
    std::printf("  256 large glyphs at that rate: %.2f s (target under 3 s)\n", 256 * large_per_glyph);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    bool fast_runs_only = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fast-runs-only") == 0) {
            fast_runs_only = true;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    const std::unique_ptr<QApplication> app = make_bench_application(argc, argv);
    if (!fast_runs_only) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    return measure_fast_runs();
}
