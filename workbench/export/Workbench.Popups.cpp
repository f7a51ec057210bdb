/*
 * Shows the two pop-ups of a long run: a wait box with a caption and text, and a progress pop-up
 * with one bar. Each is created by its first Show call and kept until its Free call. Redraws are
 * paced through TPacedDraw. The first Show draws at once, then centres and shows the box; later
 * calls only record the state, which is drawn at the pace. WaitUnderBox runs a nested event loop
 * under the wait box until a condition holds.
 */
#include "workbench/export/Workbench.Popups.h"

#include "platform/ui/Application.h"
#include "platform/ui/InputDrop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

namespace {

const Qt::WindowFlags kPopupFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint;

// The text is drawn on every paint, so a repaint of the box keeps it. A box asked for a new
// caption and text for every record follows at the progress pace.
class TWaitBox : public QWidget {
public:
    TWaitBox() : QWidget(nullptr, kPopupFlags), draw_([this] { Draw(); }) { setObjectName("WaitMessage"); }
    void Set(const std::string& caption, const std::string& text, bool now) {
        caption_ = caption;
        text_ = text;
        if (now)
            draw_.DrawNow();
        else
            draw_.Changed();
    }
    // Read through WaitMessageText; it lags text_ until the next draw, so it holds what the box
    // shows, not what was last asked for.
    std::string text; // as drawn

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.drawText(QRect(15, 15, width() - 15, height() - 15), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromStdString(text));
    }

private:
    void Draw() {
        const QString caption = QString::fromStdString(caption_);
        if (windowTitle() != caption)
            setWindowTitle(caption);
        // Only a changed text schedules a repaint; update() only queues it, and paintEvent then
        // draws this copy.
        if (text != text_) {
            text = text_;
            update();
        }
    }
    std::string caption_, text_;
    TPacedDraw draw_;
};

// One bar for the pop-up's whole life, however often it is called; the state asked for last is
// drawn at the pace.
class TProgressPopup : public QWidget {
public:
    TProgressPopup() : QWidget(nullptr, kPopupFlags), draw_([this] { Draw(); }) {
        setObjectName("ProgressPopup");
        bar = new QProgressBar(this);
        bar->setObjectName("ProgressBar");
        bar->setGeometry(6, 13, 280, 20);
        bar->setTextVisible(false);
    }
    void Set(const std::string& caption, int maximum, int position, bool now) {
        caption_ = caption;
        // A negative maximum becomes 0, so Set(c, -5, 3) gives a bar with maximum 0.
        maximum_ = maximum < 0 ? 0 : maximum;
        position_ = position;
        if (now)
            draw_.DrawNow();
        else
            draw_.Changed();
    }
    QProgressBar* bar;

private:
    void Draw() {
        setWindowTitle(QString::fromStdString(caption_));
        bar->setMaximum(maximum_);
        bar->setValue(position_);
    }
    std::string caption_;
    int maximum_ = 0, position_ = 0;
    TPacedDraw draw_;
};

std::unique_ptr<TWaitBox> gWaitBox;
std::unique_ptr<TProgressPopup> gProgressPopup;
// Mirrors the popup's bar so ProgressPopupBar needs no popup; FreeProgressPopup clears it before
// freeing the popup.
QProgressBar* gProgressBar = nullptr; // owned by gProgressPopup
// Each is emplaced before its box is created and reset after the box is freed, so it spans the
// box's whole life.
std::optional<TUserInputDrop> gWaitDrop, gPopupDrop;

const int kWaitPollMs = 20;

// Input that came while the program was busy is still pending: it goes now, with the box.
void DropPendingInput() {
    QCoreApplication::processEvents();
}

void CentreAndShow(QWidget* w) {
    w->setFixedSize(300, 80);
    CentreOnMainForm(*w);
    w->show();
}

} // namespace

TPacedDraw::TPacedDraw(std::function<void()> draw)
    : draw_(std::move(draw)), timer_(std::make_unique<QTimer>()) {
    timer_->setSingleShot(true);
    // A coarse timer may fire a little early, which would only set it again.
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { TimerDue(); });
}

TPacedDraw::~TPacedDraw() = default;

// Draws at once when the pace allows. Otherwise a single-shot timer is started if none is running,
// so a burst of changes leaves one timed draw of the latest state.
void TPacedDraw::Changed() {
    if (pace_.Offer())
        draw_();
    else if (!timer_->isActive())
        timer_->start(pace_.DueIn());
}

// Stops the timer after marking the draw, so no timer set by earlier changes fires for this state.
void TPacedDraw::DrawNow() {
    pace_.Drawn();
    timer_->stop();
    draw_();
}

// Not yet due but still pending: the timer is set again for the rest of the wait.
void TPacedDraw::TimerDue() {
    if (pace_.Due())
        draw_();
    else if (pace_.Pending())
        timer_->start(pace_.DueIn());
}

void CentreOnMainForm(QWidget& box) {
    QRect area;
    // The box is never its own anchor: when it is the main form, the primary screen is used.
    if (QWidget* main = Application().MainForm(); main && main != &box)
        area = main->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With neither a main form nor a screen, the box keeps its place.
    if (area.isValid())
        box.move(area.center() - QPoint(box.frameGeometry().width() / 2, box.frameGeometry().height() / 2));
}

void ShowWaitMessage(const std::string& caption, const std::string& text) {
    if (!gWaitBox) {
        gWaitDrop.emplace();
        gWaitBox = std::make_unique<TWaitBox>();
        gWaitBox->Set(caption, text, true);
        CentreAndShow(gWaitBox.get());
    } else {
        gWaitBox->Set(caption, text, false);
    }
    // Pumps events on every call, so the new state can be painted even though the caller goes
    // straight back to work.
    QCoreApplication::processEvents();
}

void ShowProgressPopup(const std::string& caption, int maximum, int position) {
    if (!gProgressPopup) {
        gPopupDrop.emplace();
        gProgressPopup = std::make_unique<TProgressPopup>();
        gProgressBar = gProgressPopup->bar;
        gProgressPopup->Set(caption, maximum, position, true);
        CentreAndShow(gProgressPopup.get());
    } else {
        gProgressPopup->Set(caption, maximum, position, false);
    }
    QCoreApplication::processEvents();
}

void WaitUnderBox(const std::string& caption, const std::string& text, const std::function<bool()>& done,
                  const std::function<std::string()>& progress) {
    TWaitMessageGuard wait(caption, text);
    // Progress lines go below the fixed text; an empty progress string leaves the text alone.
    auto follow = [&] {
        if (!progress)
            return;
        const std::string lines = progress();
        ShowWaitMessage(caption, lines.empty() ? text : text + "\n" + lines);
    };
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
        else
            follow();
    });
    poll.start(kWaitPollMs);
    // A condition already met skips the loop and shows no progress. Otherwise the progress shows
    // before the first 20 ms tick.
    if (!done()) {
        follow();
        loop.exec();
    }
}

void FreeWaitMessage() {
    if (!gWaitBox)
        return;
    // Pending events are processed while the box and its drop still exist.
    DropPendingInput();
    gWaitBox.reset();
    gWaitDrop.reset();
}

void FreeProgressPopup() {
    if (!gProgressPopup)
        return;
    DropPendingInput();
    // Cleared first, so ProgressPopupBar never returns the bar of a freed popup.
    gProgressBar = nullptr;
    gProgressPopup.reset();
    gPopupDrop.reset();
}

QWidget* WaitMessageBox() {
    return gWaitBox.get();
}

const std::string& WaitMessageText() {
    static const std::string none;
    return gWaitBox ? gWaitBox->text : none;
}

QWidget* ProgressPopupBox() {
    return gProgressPopup.get();
}

QProgressBar* ProgressPopupBar() {
    return gProgressBar;
}
