// Figures of the glyph dialogs on the offscreen platform: a stroke painted across the large
// editor's grid (one mouse move with the button held, to the grid repainted), and the list
// dialog's page switch (the page drawn and the dialog repainted). Targets: under 5 ms a mouse
// move, under 20 ms a page switch.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>

#include "dialog_fixture.h"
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

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
