#include "workbench/windows/fmAboutUnit.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/ui/Application.h"
#include "platform/version/VersionBlock.h"
#include "workbench/RTFReader.h"
#include "workbench/Workbench.Helpers.h"
#include "workbench/export/Workbench.Popups.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTextBrowser>

#include <algorithm>
#include <filesystem>

namespace {

// The parent owns the label through Qt's object tree, and the object name lets the label be found
// by name.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->move(left, top);
    return l;
}

} // namespace

// The parent path of the executable's full name; it is empty when that name has no folder part.
std::string ProgramDirectory() {
    return std::filesystem::path(CurrentExecutableFileName()).parent_path().string();
}

TfmAbout::TfmAbout(TComponent* owner, TDateTime today)
    : TForm(owner, TFormStyle::fsNormal), today_(today < 0 ? Date() : today) {
    setObjectName("fmAbout");
    CreateParams();
    SetClientSize(410, 292);
    SetColor(DesignColorToRgb(9635584)); // red 0, green 7, blue 147
    QWidget* client = Client();

    const QString white = "color: white; font-size: 8pt;";
    OS = MakeLabel(client, "OS", "", 18, 242);
    OS->setStyleSheet(white);
    lbMemAvailable = MakeLabel(client, "lbMemAvailable", "Memory Available to Windows:", 18, 259);
    lbMemAvailable->setStyleSheet(white);
    PhysMem = MakeLabel(client, "PhysMem", "", 261, 259);
    PhysMem->setStyleSheet(white);
    PhysMem->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Panel1 = new QWidget(client);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(9, 5, 392, 230);
    Panel1->setAutoFillBackground(true);
    QPalette p = Panel1->palette();
    p.setColor(QPalette::Window, QColor::fromRgb(DesignColorToRgb(15924722))); // red 242, green 253, blue 242
    Panel1->setPalette(p);

    AppImg = MakeLabel(Panel1, "AppImg", "", 10, 11);
    AppImg->setFixedSize(100, 80);
    lbAppName = MakeLabel(Panel1, "lbAppName", "", 121, 5);
    lbAppName->setStyleSheet("font-weight: bold; font-size: 10pt; color: palette(link);");
    lbCopyright = MakeLabel(Panel1, "lbCopyright", "", 121, 26);
    edHistory = new QTextBrowser(Panel1);
    edHistory->setObjectName("edHistory");
    edHistory->setReadOnly(true);
    edHistory->setGeometry(120, 42, 259, 112);
    lbAbout = MakeLabel(Panel1, "lbAbout", "", 0, 175);
    lbAbout->setFixedWidth(121);
    lbAbout->setAlignment(Qt::AlignCenter);
    Label1 = MakeLabel(Panel1, "Label1", "Your IP Address", 0, 191);
    Label1->setFixedWidth(121);
    Label1->setAlignment(Qt::AlignCenter);
    edIPAdd = new QLineEdit(Panel1);
    edIPAdd->setObjectName("edIPAdd");
    edIPAdd->setReadOnly(true);
    edIPAdd->setFrame(false);
    edIPAdd->setAlignment(Qt::AlignCenter);
    edIPAdd->setGeometry(0, 205, 121, 21);
    edIPAdd->setStyleSheet("background: rgb(242, 253, 242);");

    BtnOk = new QPushButton("&Ok", client);
    BtnOk->setObjectName("BtnOk");
    BtnOk->setGeometry(325, 245, 75, 25);
    BtnOk->setCursor(Qt::PointingHandCursor);
    // Sets the modal result to mrOk, which ends ShowModal.
    QObject::connect(BtnOk, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    // Ok is the box's only answer: Enter and Escape give it too.
    SetDefaultButton(BtnOk);
    SetCancelButton(BtnOk);

    // Called last, because it writes into widgets that all exist by now.
    FormCreate();
}

void TfmAbout::CreateParams() {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setStyleSheet("TfmAbout { border: 1px solid black; }");
}

void TfmAbout::FormCreate() {
    const std::string& title = Application().Title();
    // The label shows the title cut to 38 characters, and the tooltip keeps the full title.
    lbAppName->setText(QString::fromStdString(AbbreviateMiddle(title, 38)));
    lbAppName->setToolTip(QString::fromStdString(title));
    lbAppName->adjustSize();
    edIPAdd->setText(QString::fromStdString(GetLocalIPAddress()));
    edHistory->setToolTip(QString::fromStdString(title + " History"));
    lbCopyright->setText(
        QString::fromStdString(Format("Copyright (C) %d-%d Quorvel Export", 2000, YearOf(today_))));
    lbCopyright->adjustSize();
    ShowSystemInfo();
    // Runs after every text is set, so the sizes it measures are final.
    FitToTexts();
}

void TfmAbout::FitToTexts() {
    constexpr int gap = 8;
    for (QLabel* l : {OS, lbMemAvailable, PhysMem})
        l->adjustSize();
    // The panel reaches past its longest line, keeping its designed margin on the right.
    const int textMargin = Panel1->width() - (edHistory->x() + edHistory->width());
    // Example: edHistory ends at 120 + 259 = 379 in a 392-wide panel, so the margin is 13. A title
    // label at x 121 and 300 wide widens the panel to 434.
    int panelWidth = 392;
    for (const QLabel* l : {lbAppName, lbCopyright})
        panelWidth = std::max(panelWidth, l->x() + l->width() + textMargin);
    // Below the panel: the system's name, and the memory's caption with its figure, which ends a gap
    // before the Ok button. The button stands under the panel's right edge, further right when the
    // texts need the room, and the panel follows it.
    lbMemAvailable->move(lbMemAvailable->x(), std::max(259, OS->y() + OS->height() + 2));
    const int textsRight = std::max(OS->x() + OS->width(),
                                    lbMemAvailable->x() + lbMemAvailable->width() + gap + PhysMem->width());
    // With the designed sizes this gives 9 + 392 − 1 − 75 = 325, the Ok button's designed x. The
    // panel then comes back out at 325 + 75 + 1 − 9 = 392.
    const int buttonLeft = std::max(Panel1->x() + panelWidth - 1 - BtnOk->width(), textsRight + gap);
    panelWidth = buttonLeft + BtnOk->width() + 1 - Panel1->x();
    Panel1->resize(panelWidth, Panel1->height());
    BtnOk->move(buttonLeft, BtnOk->y());
    PhysMem->move(buttonLeft - gap - PhysMem->width(), lbMemAvailable->y());
    const int bottom = std::max(BtnOk->y() + BtnOk->height(), lbMemAvailable->y() + lbMemAvailable->height());
    // With the designed sizes the client area stays 410 × 292, since 2 × 9 + 392 = 410 and the
    // bottom 270 + 10 is less than 292.
    SetClientSize(std::max(410, 2 * Panel1->x() + panelWidth), std::max(292, bottom + 10));
}

void TfmAbout::ShowSystemInfo() {
    ShowOSVersion([this](const std::string& s) {
        OS->setText(QString::fromStdString(s));
        // Sized at once, because FitToTexts places the memory caption from the height of this
        // label.
        OS->adjustSize();
    });
    ShowPhysicalMemory([this](const std::string& s) { PhysMem->setText(QString::fromStdString(s)); });
    lbAbout->setText(QString::fromStdString(GetVersionText(CurrentExecutableFileName())));
    PaintAppIcon();
}

// Outside any namespace, as the resource's own initialiser is.
static void LoadIconResource() {
    Q_INIT_RESOURCE(QuorvelExport);
}

QIcon ApplicationIcon() {
    // The static local runs the resource registration once, on the first call, and every later
    // call only builds the icon.
    static const bool loaded = (LoadIconResource(), true);
    (void)loaded;
    return QIcon(":/QuorvelExport.png");
}

void TfmAbout::PaintAppIcon() {
    const QIcon icon = ApplicationIcon();
    const QList<QSize> sizes = icon.availableSizes();
    // When the icon has no sizes, AppImg is left without a picture.
    if (sizes.isEmpty())
        return;
    QPixmap canvas(AppImg->size());
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // The first available size is scaled into a 70 × 69 rectangle at 10, 11 on a transparent
    // canvas the size of AppImg.
    painter.drawPixmap(QRect(10, 11, 70, 69), icon.pixmap(sizes.front()));
    painter.end();
    AppImg->setPixmap(canvas);
}

void TfmAbout::LoadHistory(const std::string& fileName) {
    edHistory->setHtml(QString::fromStdString(RtfToHtml(ReadFileBytes(fileName))));
}

void ShowAboutBox(const std::string& historyFile) {
    // The unique_ptr frees the box on return, or when LoadHistory throws.
    std::unique_ptr<TfmAbout> box = MakeComponent<TfmAbout>();
    // std::filesystem's operator/ lets an absolute historyFile replace the program folder.
    box->LoadHistory((std::filesystem::path(ProgramDirectory()) / historyFile).string());
    CentreOnMainForm(*box);
    box->ShowModal();
}
