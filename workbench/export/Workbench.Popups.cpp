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

namespace {

const Qt::WindowFlags kPopupFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint;

// The text is drawn on every paint, so a repaint of the box keeps it.
class TWaitBox : public QWidget {
public:
    TWaitBox() : QWidget(nullptr, kPopupFlags) { setObjectName("WaitMessage"); }
    std::string text;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.drawText(QRect(15, 15, width() - 15, height() - 15), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromStdString(text));
    }
};

std::unique_ptr<TWaitBox> gWaitBox;
std::unique_ptr<QWidget> gProgressPopup;
QProgressBar* gProgressBar = nullptr; // owned by gProgressPopup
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

void CentreOnMainForm(QWidget& box) {
    QRect area;
    if (QWidget* main = Application().MainForm(); main && main != &box)
        area = main->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        box.move(area.center() - QPoint(box.frameGeometry().width() / 2, box.frameGeometry().height() / 2));
}

void ShowWaitMessage(const std::string& caption, const std::string& text) {
    if (!gWaitBox) {
        gWaitDrop.emplace();
        gWaitBox = std::make_unique<TWaitBox>();
        CentreAndShow(gWaitBox.get());
    }
    gWaitBox->setWindowTitle(QString::fromStdString(caption));
    gWaitBox->text = text;
    gWaitBox->update();
    QCoreApplication::processEvents();
}

void ShowProgressPopup(const std::string& caption, int maximum, int position) {
    if (!gProgressPopup) {
        gPopupDrop.emplace();
        gProgressPopup = std::make_unique<QWidget>(nullptr, kPopupFlags);
        gProgressPopup->setObjectName("ProgressPopup");
        // One bar for the pop-up's whole life, however often it is called.
        gProgressBar = new QProgressBar(gProgressPopup.get());
        gProgressBar->setObjectName("ProgressBar");
        gProgressBar->setGeometry(6, 13, 280, 20);
        gProgressBar->setTextVisible(false);
        CentreAndShow(gProgressPopup.get());
    }
    gProgressPopup->setWindowTitle(QString::fromStdString(caption));
    gProgressBar->setMaximum(maximum < 0 ? 0 : maximum);
    gProgressBar->setValue(position);
    QCoreApplication::processEvents();
}

void WaitUnderBox(const std::string& caption, const std::string& text, const std::function<bool()>& done) {
    TWaitMessageGuard wait(caption, text);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(kWaitPollMs);
    if (!done())
        loop.exec();
}

void FreeWaitMessage() {
    if (!gWaitBox)
        return;
    DropPendingInput();
    gWaitBox.reset();
    gWaitDrop.reset();
}

void FreeProgressPopup() {
    if (!gProgressPopup)
        return;
    DropPendingInput();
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
