/*
 * Shows one page of a glyph size's registrations as a grid of pictures, and starts the actions on
 * them: editing, bitmap export, list files, and reading or registering the whole set over the
 * link. The glyphs live in the shared image and the current page in the glyph workspace state; the
 * widgets hold only a drawing of them, so whatever changes the glyphs is followed by a redraw
 * through show_page(). A transfer of all glyphs is driven by the dialog's own timer, whose ticks
 * let the core take one step each. Stopping such a run is only a request, which a later tick
 * carries out once no reply is outstanding.
 */
#include "gui/glyphs/glyph_list_dialog.h"

#include <filesystem>
#include <optional>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/glyphs/glyph_bitmap_export.h"
#include "gui/dialogs/fast_choice.h"
#include "gui/glyphs/glyph_editor_dialog.h"
#include "core/glyphs/glyph_list_file.h"
#include "core/glyphs/glyph_picture.h"
#include "gui/glyphs/glyph_workspace.h"
#include "gui/glyphs/pixel_view.h"
#include "core/model/overwrite_question.h"
#include "gui/link/reentrancy_guard.h"
#include "gui/ui/user_interface.h"

namespace {

// The pointers refer to UTF-8 string literals, so a returned copy stays valid; the users convert
// them with QString::fromUtf8.
struct ListTexts {
    const char* caption;
    const char* title;    // put before a TCP/IP client's address
    const char* filters;  // of the list file dialogs
};

// The small size leaves the switch and takes the return below it, so every path yields a set of
// texts.
ListTexts list_texts(tqz::GlyphSize size)
{
    switch (size) {
    case tqz::GlyphSize::large:
        return {"外字一覧（大文字）", "外字一覧（大文字） ", "データ(*.tll);;すべて(*.*)"};
    case tqz::GlyphSize::medium:
        return {"外字一覧（中文字）", "外字一覧（中文字） ", "データ(*.tlm);;すべて(*.*)"};
    case tqz::GlyphSize::small:
        break;
    }
    return {"外字一覧（小文字）", "外字一覧（小文字） ", "データ(*.tls);;すべて(*.*)"};
}

// "No. 1～14" (large, two-digit numbers) or "No.  1～ 16" (medium and small, three digits).
QStringList page_entries(tqz::GlyphSize size)
{
    const tqz::ListGeometry& list = tqz::list_geometry(size);
    const int width = size == tqz::GlyphSize::large ? 2 : 3;
    QStringList entries;
    for (int page = 0; page < list.pages; ++page) {
        // Numbers shown start at 1 while pages start at 0: with 14 per page, page 1 gives 1*14+1 =
        // 15 to 2*14 = 28. The width pads with spaces on the left.
        entries << QStringLiteral("No.%1～%2")
                       .arg(page * list.per_page + 1, width)
                       .arg((page + 1) * list.per_page, width);
    }
    return entries;
}

// The core takes file names as bytes; QFile::encodeName produces them in the encoding Qt uses for
// local files.
std::string local_path(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

}  // namespace

// Builds the cells first, then the buttons, the page combo and the progress group, and draws the
// page last, when all of them exist.
GlyphListDialog::GlyphListDialog(const DialogContext& context, tqz::GlyphSize size, QWidget* parent)
    : SettingsDialog(context, QString::fromUtf8(list_texts(size).caption), Replies::dispatched, parent),
      size_(size)
{
    const tqz::ListGeometry& list = tqz::list_geometry(size_);
    image().glyph_work.fill('0');
    GlyphWorkspace& glyphs = context.glyphs;
    // The page number outlives the dialog in the workspace state, so it is fitted to this size
    // before the combo and the first drawing use it.
    glyphs.state.glyph_page = tqz::list_start_page(size_, glyphs.state.glyph_page);

    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("cells"));
    const int number_top = list.picture + tqz::kListNumberGap;
    for (int i = 0; i < list.per_page; ++i) {
        // There are two rows at most: the first per_row cells go on top, all others below. If a
        // row held 8, cell 9 would land in column 1 of the lower row; a third row would cover the
        // second.
        const int column = i % list.per_row;
        const int x = tqz::kListCellLeft + tqz::kListCellPitch * column;
        const int y = i < list.per_row ? tqz::kListUpperTop : tqz::kListLowerTop;
        auto* view = new PixelView(list.picture, list.picture, area);
        view->setObjectName(QStringLiteral("cell_%1").arg(i));
        view->move(x, y);
        // The lambda keeps the cell's position, not a glyph number; the handlers add the page at
        // the time of the click, so the connections stay right when the page changes.
        connect(view, &PixelView::double_clicked, this, [this, i](Qt::MouseButton button) {
            if (button == Qt::LeftButton)
                open_editor(i);
            else if (button == Qt::RightButton)
                export_bitmap(i);
        });
        auto* number = new QLineEdit(area);
        number->setObjectName(QStringLiteral("number_%1").arg(i));
        number->setAccessibleName(QStringLiteral("番号 %1").arg(i + 1));
        number->setReadOnly(true);
        number->setFocusPolicy(Qt::NoFocus);
        number->setGeometry(x, y + number_top, tqz::kListNumberWidth, number->sizeHint().height());
        // Both vectors grow together, so one index reaches a picture and its number. The widgets
        // themselves belong to `area`.
        cells_.push_back(view);
        numbers_.push_back(number);
    }
    // Uses the last number box for the height, so the loop above must have made at least one cell.
    area->setFixedSize(tqz::kListCellLeft + tqz::kListCellPitch * list.per_row,
                       tqz::kListLowerTop + number_top + numbers_.back()->height() + tqz::kListUpperTop);

    const auto button = [this](const char* name, const char* text, void (GlyphListDialog::*handler)()) {
        auto* b = make_button(QString::fromLatin1(name), QString::fromUtf8(text), this);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button("clear", "バッファクリア", &GlyphListDialog::new_list));
    buttons->addWidget(button("open", "開く", &GlyphListDialog::open_list));
    buttons->addWidget(button("save", "保存", &GlyphListDialog::save_list));
    buttons->addWidget(button("save_as", "名前をつけて保存", &GlyphListDialog::save_list_as));
    buttons->addSpacing(24);
    auto* read_all = make_button(QStringLiteral("read_all"), QStringLiteral("リード"), this);
    connect(read_all, &QPushButton::clicked, this, [this] { start_run(tqz::GlyphBulkMode::read_all); });
    auto* register_all = make_button(QStringLiteral("register_all"), QStringLiteral("登録"), this);
    connect(register_all, &QPushButton::clicked, this,
            [this] { start_run(tqz::GlyphBulkMode::register_all); });
    fast_ = make_fast_check_box(this, context.preferences);
    buttons->addWidget(read_all);
    buttons->addWidget(register_all);
    buttons->addWidget(fast_);
    buttons->addStretch(1);

    // The initial selection does not call page_changed(); the show_page() at the end of the
    // constructor draws the first page.
    page_ = make_combo(
        QStringLiteral("page"), page_entries(size_), glyphs.state.glyph_page,
        [this](int page) { page_changed(page); }, this);
    auto* controls = new QHBoxLayout;
    controls->addWidget(make_slave_address_group(true));
    controls->addWidget(make_group(QStringLiteral("番号切り替え"), page_, nullptr));
    controls->addWidget(make_progress_group(this), 1);
    controls->addWidget(make_close_button(this));
    // The bar exists only after make_progress_group() has run above. Its range is the number of
    // registrations, as run_tick() sets it to the count reached and not to a percentage.
    progress_bar()->setRange(0, tqz::glyph_geometry(size_).registrations);
    progress_bar()->setValue(0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(area);
    layout->addLayout(buttons);
    layout->addLayout(controls);

    // Qt's default coarse timer may be off by about 5 percent of the interval; the precise type
    // aims at millisecond accuracy for the pacing of the steps.
    run_timer_.setTimerType(Qt::PreciseTimer);
    connect(&run_timer_, &QTimer::timeout, this, &GlyphListDialog::run_tick);

    reset_corner_clicks();
    apply_client_title(QString::fromUtf8(list_texts(size_).title));
    show_page();
}

// Takes effect at the next start_run(); a timer that is already ticking keeps its interval.
void GlyphListDialog::set_run_periods(int register_ms, int read_ms)
{
    register_period_ms_ = register_ms;
    read_period_ms_ = read_ms;
}

void GlyphListDialog::show_page()
{
    const std::vector<tqz::GlyphListCell> page = tqz::draw_glyph_list(image(), size_,
                                                                      context().glyphs.state.glyph_page);
    // Stops at the shorter of the two lists, so a page with fewer drawn cells leaves the remaining
    // widgets as they were.
    for (std::size_t i = 0; i < page.size() && i < cells_.size(); ++i) {
        const QString number = QString::fromStdString(page[i].number);
        cells_[i]->set_picture(page[i].picture);
        cells_[i]->setAccessibleName(number);
        numbers_[i]->setText(number);
    }
}

void GlyphListDialog::page_changed(int page)
{
    context().glyphs.state.glyph_page = page;
    show_page();
}

void GlyphListDialog::open_editor(int cell)
{
    // A run steps through glyph_index itself: choosing a registration now would make it skip
    // or repeat glyphs.
    if (link().glyph_bulk != 0)
        return;
    const tqz::ListGeometry& list = tqz::list_geometry(size_);
    // Registration indexes count from 0 over all pages: on page 2 with 16 per page, cell 3 gives
    // 2*16+3 = 35, which lies in the combo's entry 33～48. The editor takes its registration from
    // this field, so it is set before the editor is built.
    image().glyph_index = context().glyphs.state.glyph_page * list.per_page + cell;
    {
        // exec() returns when the editor has ended, and the block destroys it before the redraw.
        // The redraw is unconditional because the editor stores each edit at once, whichever way
        // it is closed.
        GlyphEditorDialog editor(context(), size_, this);
        editor.exec();
    }
    show_page();
}

void GlyphListDialog::export_bitmap(int cell)
{
    // The picture as shown at the double-click, before any dialog covers it.
    const tqz::PixelBuffer picture = cells_[static_cast<std::size_t>(cell)]->picture();
    if (link().glyph_transfer_busy != 0)
        return;
    // Computed as in open_editor(), but kept local: an export leaves the image's glyph_index
    // alone. It serves only the title and the proposed name, since the pixels come from the
    // picture copied above.
    const int index = context().glyphs.state.glyph_page * tqz::list_geometry(size_).per_page + cell;
    std::string path;
    // `path` stays empty when the user refuses to replace an existing file, which brings the file
    // dialog up again; cancelling that dialog is the way out.
    while (path.empty()) {
        const std::optional<QString> chosen = context().ui.choose_save_file(
            QString::fromStdString(tqz::bitmap_export_title(size_, index)),
            QStringLiteral("データ(*.bmp);;すべて(*.*)"),
            QString::fromStdString(tqz::bitmap_export_name(size_, index)));
        if (!chosen)
            return;
        // ".bmp" may make it the name of another file: asked here (No: the dialog again).
        const std::string typed = local_path(*chosen);
        const std::string full = tqz::bitmap_export_path(typed);
        if (tqz::may_replace_suffixed(context().ui, typed, full))
            path = full;
    }
    tqz::write_glyph_bitmap(picture, path, context().ui);
}

void GlyphListDialog::new_list()
{
    GlyphWorkspace& glyphs = context().glyphs;
    // Any result but done skips the redraw, as it does after opening a list.
    if (tqz::new_glyph_list(image(), size_, glyphs.file(size_), glyphs.state, link(), context().ui) ==
        tqz::GlyphFileResult::done)
        show_page();
}

void GlyphListDialog::open_list()
{
    const QString filters = QString::fromUtf8(list_texts(size_).filters);
    // Handed over as a callback, so the core function decides whether and when the file dialog
    // appears. An empty result passes the user's cancel on to it.
    const tqz::ChooseFile choose = [this, filters]() -> std::optional<std::string> {
        const std::optional<QString> name = context().ui.choose_open_file(
            QStringLiteral("ファイルのオープン"), filters);
        return name ? std::optional<std::string>(local_path(*name)) : std::nullopt;
    };
    if (tqz::open_glyph_list(image(), size_, context().glyphs.file(size_), link(), context().ui, choose) ==
        tqz::GlyphFileResult::done)
        show_page();
}

void GlyphListDialog::save_list()
{
    tqz::save_glyph_list(image(), size_, context().glyphs.file(size_), link(), context().ui);
}

void GlyphListDialog::save_list_as()
{
    const QString filters = QString::fromUtf8(list_texts(size_).filters);
    const tqz::ChooseFile choose = [this, filters]() -> std::optional<std::string> {
        const std::optional<QString> name = context().ui.choose_save_file(QStringLiteral("ファイルの保存"),
                                                                          filters);
        return name ? std::optional<std::string>(local_path(*name)) : std::nullopt;
    };
    tqz::save_glyph_list_as(image(), size_, context().glyphs.file(size_), link(), context().ui, choose);
}

void GlyphListDialog::start_run(tqz::GlyphBulkMode mode)
{
    // The guard may run the lambda later, when other link work has ended and the dialog may be
    // gone. The QPointer is null by then, whereas a captured `this` would dangle.
    const QPointer<GlyphListDialog> self(this);
    context().guard.run_or_defer([self, mode] {
        if (!self)
            return;
        // "高速": the next glyph goes once the reply to the one before has been handled.
        const bool fast = self->fast_->isChecked();
        // When the core does not start the run, the function leaves before touching the bar, the
        // abort button or the timer.
        if (tqz::start_glyph_bulk(self->session(), self->size_, mode,
                                  tqz::paces_by_replies(self->link(), fast)) != tqz::GlyphBulkStart::started)
            return;
        self->progress_bar()->setValue(0);
        // An earlier run that was aborted leaves this flag set; without the reset the new run
        // would end at its first free tick.
        self->abort_requested_ = false;
        self->abort_button()->setEnabled(true);
        const int period = mode == tqz::GlyphBulkMode::register_all ? self->register_period_ms_
                                                                    : self->read_period_ms_;
        // The chosen period is only the starting point: bulk_period_ms() derives the real interval
        // from it, the link and the fast setting.
        self->run_timer_.start(tqz::bulk_period_ms(self->link(), period, fast));
    });
}

void GlyphListDialog::run_tick()
{
    // A tick that comes while other link work (a box) still runs is skipped.
    context().guard.run_if_free([this] {
        // Looked at before the next step, so no further glyph is sent once the abort was asked
        // for. While a transfer or reply is outstanding the timer keeps ticking and the test is
        // repeated.
        if (abort_requested_) {
            if (link().glyph_transfer_busy != 0 || link().expect_reply == 1 || !link().owed.empty())
                return;  // the reply the run waits for comes (or times out) first
            tqz::end_glyph_transfers(link());
            run_timer_.stop();
            abort_button()->setEnabled(false);
            // Shows what had arrived before the abort.
            show_page();
            return;
        }
        // One call makes one step of the run; its result tells whether the run stopped, finished
        // or goes on, and the branches below follow that order.
        const tqz::GlyphBulkTick tick = tqz::glyph_bulk_tick(session(), size_);
        if (tick.stopped) {
            run_timer_.stop();  // the progress stays where the run stopped
            abort_button()->setEnabled(false);
            return;
        }
        percent_box()->setText(QString::fromStdString(tick.percent_text));
        progress_bar()->setValue(tick.reached);
        // The last tick still updates the percentage and the bar before the timer stops, so a
        // finished run shows its final values.
        if (tick.finished) {
            run_timer_.stop();
            abort_button()->setEnabled(false);
            show_page();
        }
    });
}

void GlyphListDialog::reply_dispatched(const tqz::DispatchResult& result)
{
    // Glyph replies of another size change nothing shown here. Those of this size redraw the page,
    // so a read of all glyphs fills it in as the replies come.
    if (result.kind == tqz::ReplyKind::glyph && result.glyph_size == size_)
        show_page();
}

void GlyphListDialog::done(int result)
{
    // The timer stops first so that no tick can take another step after the transfers have been
    // ended; the base class then closes the dialog and gives the reply window back.
    run_timer_.stop();
    tqz::end_glyph_transfers(link());
    SettingsDialog::done(result);
}

// Replaces the base version because the run here ticks on run_timer_ and not on the BulkRunner. It
// only leaves a request for run_tick(), and does nothing when no run is active.
void GlyphListDialog::abort_bulk()
{
    if (!run_timer_.isActive())
        return;
    abort_requested_ = true;
    abort_button()->setEnabled(false);  // taken: the run ends after the reply it waits for
}
