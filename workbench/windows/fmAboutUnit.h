#pragma once
// The about box: title, version, the local address, the system and its memory, the program's
// icon and its change history from a rich-text file beside the program.

#include "platform/rtl/Variants.h"
#include "platform/ui/Forms.h"

#include <string>

class QIcon;
class QLabel;
class QLineEdit;
class QTextBrowser;
class QPushButton;

class TfmAbout : public TForm {
    QX_CLASS(TfmAbout, TForm)
public:
    // today: the date whose year ends the copyright's years (today's unless a caller says).
    explicit TfmAbout(TComponent* owner = nullptr, TDateTime today = -1);

    void FormCreate();
    void ShowSystemInfo();
    void PaintAppIcon();
    // Places the texts below the panel and the Ok button by the room the texts take, and widens
    // the panel and the box where a text would be cut; the designed sizes are the least.
    void FitToTexts();
    // The history file's text, with its bold, italic and underline, into edHistory; raises the file error
    // when it cannot be read.
    void LoadHistory(const std::string& fileName);

    QLabel* OS = nullptr;
    QLabel* lbMemAvailable = nullptr;
    QLabel* PhysMem = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* AppImg = nullptr;
    QLabel* lbAppName = nullptr;
    QLabel* lbCopyright = nullptr;
    QTextBrowser* edHistory = nullptr;
    QLabel* lbAbout = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* edIPAdd = nullptr;
    QPushButton* BtnOk = nullptr;

protected:
    // The window's kind: a pop-up with a thin border and no title bar.
    void CreateParams();

private:
    TDateTime today_;
};

// The program's icon, built into it: every window's icon and the About box's picture.
QIcon ApplicationIcon();

// The program's folder followed by historyFile: loaded into a new about box, which is shown
// modally and freed. A history file that cannot be read raises its error before anything shows.
void ShowAboutBox(const std::string& historyFile);
// The folder of the running program.
std::string ProgramDirectory();
