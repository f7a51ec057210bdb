/*
 * Builds the Options window around a TOptionsEditorState: a grid bound to cdsOptions through a
 * TDataSource, a bar of navigator buttons, and an Ok button. Two delegates shape the grid. The
 * TYPE column edits through a combo box of the fixed type list, and the CONTENT column draws and
 * edits each row as its TYPE's editor says, caching the pictures it decodes. Button and key
 * handlers run inside Guarded, so their failures reach the application's error box. An
 * application-wide event filter turns F2, F3 and F5 into edit, post and refresh. The store is
 * loaded on the first paint and saved when the window closes.
 */
#include "workbench/options/fmOptionsUnit.h"

#include "platform/ui/Application.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "workbench/options/Workbench.Options.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/windows/fmMainUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace {

// Copies the RGBA pixels one scan line at a time, Width*4 bytes each, so a 10-pixel-wide image
// copies 40 bytes per line. A zero size or a failed allocation gives a null QImage, which callers
// treat as no picture.
QImage ToQImage(const TRGBAImage& image) {
    QImage out(static_cast<int>(image.Width), static_cast<int>(image.Height), QImage::Format_RGBA8888);
    if (out.isNull())
        return out;
    const size_t rowBytes = size_t(image.Width) * 4;
    for (uint32_t y = 0; y < image.Height; ++y)
        std::memcpy(out.scanLine(static_cast<int>(y)), image.Pixels.data() + y * rowBytes, rowBytes);
    return out;
}

// The TYPE column: only the listed types.
class TTypeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The items come from OptionTypes, so only those nine texts can be chosen.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* combo = new QComboBox(parent);
        combo->setObjectName("cxTVOptionsTYPEEditor");
        for (const std::string& type : OptionTypes())
            combo->addItem(QString::fromStdString(type));
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* combo = static_cast<QComboBox*>(editor);
        // A stored TYPE that is not in the list makes findText return -1, which leaves nothing
        // selected.
        combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* combo = static_cast<QComboBox*>(editor);
        // Nothing is set when the selection is empty, which keeps a TYPE that is not in the list
        // as it is, or when it is unchanged, so opening and leaving the combo box does not alter
        // the row.
        if (combo->currentIndex() >= 0 && combo->currentText() != index.data(Qt::EditRole).toString())
            model->setData(index, combo->currentText());
    }
};

// A picture row's editor: the picture, stretched, with Load and Clear.
class TPictureEditor : public QWidget {
public:
    // The background is filled so the cell drawn beneath does not show through. With scaled
    // contents the label stretches the picture to its own size, and the 1×1 minimum lets the
    // layout shrink the label below the picture's natural size.
    TPictureEditor(QWidget* parent, const QImage& image) : QWidget(parent) {
        setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = new QLabel(this);
        view_->setObjectName("Picture");
        view_->setScaledContents(true);
        view_->setPixmap(QPixmap::fromImage(image));
        view_->setMinimumSize(1, 1);
        load_ = new QToolButton(this);
        load_->setObjectName("btnLoad");
        load_->setText("Load...");
        clear_ = new QToolButton(this);
        clear_->setObjectName("btnClear");
        clear_->setText("Clear");
        layout->addWidget(view_, 1);
        layout->addWidget(load_);
        layout->addWidget(clear_);
    }
    QToolButton* load_;
    QToolButton* clear_;
    QLabel* view_;
};

// The blob row's editor: the content's mark and the button that loads a file.
class TBlobEditor : public QWidget {
public:
    // The label shows ContentDisplayText's result, so it reads "(BLOB)" or stays empty.
    TBlobEditor(QWidget* parent, const QString& text) : QWidget(parent) {
        setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(text, this);
        button_ = new QToolButton(this);
        button_->setObjectName("btnBlob");
        button_->setText("...");
        layout->addWidget(label, 1);
        layout->addWidget(button_);
    }
    QToolButton* button_;
};

// The field name is also the caption, and the object name is "cxTVOptions" plus the field, e.g.
// "cxTVOptionsCONTENT".
TGridColumn Column(const char* field, int width) {
    TGridColumn c;
    c.Name = std::string("cxTVOptions") + field;
    c.FieldName = field;
    c.Caption = field;
    c.Width = width;
    return c;
}

// Runs a handler; its failure goes to the application's error box.
template <class F> void Guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Application().HandleException(e);
    }
}

} // namespace

// The CONTENT column: each row drawn and edited as its type says.
class TOptionsContentDelegate : public QStyledItemDelegate {
public:
    TOptionsContentDelegate(TfmOptions& form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}

    // The rows can be sorted from the header, so the view row is mapped to the dataset row before
    // the state is asked about it.
    int RowOf(const QModelIndex& index) const { return form_.cxTVOptions->DataSetRowOf(index.row()); }

    // The row's picture, decoded once per content; null when the content is not one.
    QImage Picture(TContentEditor editor, const std::string& content) const {
        // The key combines the content's hash with the editor, so the same bytes in rows of
        // different kinds are decoded separately. A failed decode is cached as a null image, so it
        // is not retried on each paint.
        size_t key = std::hash<std::string>()(content) ^ (static_cast<size_t>(editor) << 1);
        auto it = pictures_.find(key);
        if (it != pictures_.end())
            return it->second;
        QImage image;
        try {
            image = ToQImage(DecodeContentPicture(editor, content));
        } catch (const std::exception&) {
            // Drawn as a note in the cell; the content itself stays as it is.
        }
        // Once the map holds more than 64 entries it is emptied completely; single entries are
        // never evicted.
        if (pictures_.size() > 64)
            pictures_.clear();
        pictures_.emplace(key, image);
        return image;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Picture rows draw the item background first. "(invalid picture)" appears only for
        // non-empty content that does not decode. The image is then stretched into the cell, one
        // pixel in from each edge, and empty content draws a blank cell.
        int row = RowOf(index);
        TContentEditor editor = form_.cxTVOptionsCONTENTGetProperties(row);
        std::string content = form_.State().RowContent(row);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (IsPictureEditor(editor)) {
            QImage image = content.empty() ? QImage() : Picture(editor, content);
            opt.text = image.isNull() && !content.empty() ? "(invalid picture)" : QString();
            QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
            if (!image.isNull())
                painter->drawImage(option.rect.adjusted(1, 1, -1, -1), image);
            return;
        }
        // Every other row draws ContentDisplayText's result: a memo's first line, or "(BLOB)".
        opt.text = QString::fromStdString(ContentDisplayText(editor, content));
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        int row = RowOf(index);
        TContentEditor editor = form_.cxTVOptionsCONTENTGetProperties(row);
        QWidget* w = nullptr;
        // The button lambdas capture the form by pointer and the row by value, that is, the
        // dataset row at the moment the editor opened. The editor widget is the connection's
        // context, so the connections end when it is destroyed.
        TfmOptions* form = &form_;
        switch (editor) {
        case TContentEditor::Integer: {
            auto* spin = new QSpinBox(parent);
            // The spin box covers the full int range, the same 32-bit range IntegerFromContent
            // reads.
            spin->setRange(INT_MIN, INT_MAX);
            w = spin;
            break;
        }
        case TContentEditor::Date: {
            w = new TDateEdit(parent);
            break;
        }
        case TContentEditor::String:
            // String rows also get a multi-line editor, with wrapping. Memo rows below add no
            // wrapping and permanent scroll bars.
            w = new QPlainTextEdit(parent);
            break;
        case TContentEditor::Memo: {
            auto* memo = new QPlainTextEdit(parent);
            memo->setLineWrapMode(QPlainTextEdit::NoWrap);
            memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            w = memo;
            break;
        }
        case TContentEditor::Blob: {
            std::string content = form_.State().RowContent(row);
            auto* blob = new TBlobEditor(parent, QString::fromStdString(ContentDisplayText(editor, content)));
            QObject::connect(blob->button_, &QToolButton::clicked, blob,
                             [form, row] { form->cxEditRepositoryBlobPropertiesButtonClick(row); });
            w = blob;
            break;
        }
        case TContentEditor::Icon:
        case TContentEditor::Bitmap:
        case TContentEditor::JPG:
        case TContentEditor::GIF: {
            std::string content = form_.State().RowContent(row);
            auto* picture = new TPictureEditor(parent, content.empty() ? QImage() : Picture(editor, content));
            QObject::connect(picture->load_, &QToolButton::clicked, picture,
                             [form, row] { form->PicturePropertiesLoadClick(row); });
            QObject::connect(picture->clear_, &QToolButton::clicked, picture,
                             [form, row] { Guarded([&] { form->State().ClearRowContent(row); }); });
            w = picture;
            break;
        }
        case TContentEditor::Default:
            w = QStyledItemDelegate::createEditor(parent, option, index);
            break;
        }
        // The widget is named after its repository item, e.g. "cxEditRepositoryMemo"; the base
        // editor keeps its own name.
        if (w && editor != TContentEditor::Default)
            w->setObjectName(ContentEditorName(editor));
        return w;
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override {
        QRect r = option.rect;
        // Memos and pictures open below the cell, larger than the row.
        TContentEditor kind = form_.cxTVOptionsCONTENTGetProperties(RowOf(index));
        // These editors grow downward from the cell's top edge: a 20-pixel row opens a 96-pixel
        // editor, and a row already taller keeps its own height.
        if (kind == TContentEditor::Memo || kind == TContentEditor::String || IsPictureEditor(kind))
            r.setHeight(std::max(r.height(), 96));
        editor->setGeometry(r);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        int row = RowOf(index);
        std::string content = form_.State().RowContent(row);
        switch (form_.cxTVOptionsCONTENTGetProperties(row)) {
        case TContentEditor::Integer:
            // Content that is not a whole number opens the spin box at 0.
            static_cast<QSpinBox*>(editor)->setValue(IntegerFromContent(content).value_or(0));
            break;
        case TContentEditor::Date:
            // Content that is not a date reaches the selector as NullDate.
            TfrDateSelector::SetEditDate(*static_cast<TDateEdit*>(editor), DateFromContent(content));
            break;
        case TContentEditor::String:
        case TContentEditor::Memo:
            static_cast<QPlainTextEdit*>(editor)->setPlainText(QString::fromStdString(content));
            break;
        case TContentEditor::Default:
            QStyledItemDelegate::setEditorData(editor, index);
            break;
        default:
            break; // pictures and blobs change through their buttons
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        int row = RowOf(index);
        std::string content = form_.State().RowContent(row);
        std::optional<std::string> changed;
        // Each case compares the editor's value with the current content and stores only a
        // difference, so leaving an editor unchanged posts nothing and writes no file. For
        // example, content "007" reads as 7: leaving the spin box at 7 keeps "007", while changing
        // it to 8 stores "8".
        switch (form_.cxTVOptionsCONTENTGetProperties(row)) {
        case TContentEditor::Integer: {
            int value = static_cast<QSpinBox*>(editor)->value();
            if (IntegerFromContent(content) != value)
                changed = IntegerContent(value);
            break;
        }
        case TContentEditor::Date: {
            TDateTime value = TfrDateSelector::EditDate(*static_cast<TDateEdit*>(editor));
            // Content that is no date is left alone unless a date is chosen.
            if (DateFromContent(content) != value)
                changed = DateContent(value);
            break;
        }
        case TContentEditor::String:
        case TContentEditor::Memo: {
            std::string text = static_cast<QPlainTextEdit*>(editor)->toPlainText().toStdString();
            if (text != content)
                changed = text;
            break;
        }
        case TContentEditor::Default:
            // Rows of an unknown TYPE write through the model like any other column.
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        default:
            // Blob and picture rows change only through their buttons, so closing their editors
            // stores nothing.
            return;
        }
        if (!changed)
            return;
        // SetRowContent posts at once; a failure goes to the error box, and the row keeps its
        // content.
        Guarded([&] { form_.State().SetRowContent(row, *changed); });
    }

private:
    TfmOptions& form_;
    // Mutable because paint and createEditor are const and still fill the cache.
    mutable std::unordered_map<size_t, QImage> pictures_;
};

// ---------------------------------------------------------------------------------------------

void RegisterOptionsWindow() {
    // The hook receives the store's name as given; ShowOptionsEditor turns it into a full path
    // with OptionsStorePath.
    RegisterOptionsEditor([](const std::string& optionsFile) { ShowOptionsEditor(optionsFile); });
}

TfmOptions::TfmOptions(TComponent* owner) : TForm(owner, TFormStyle::fsNormal) {
    setObjectName("fmOptions");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    SetCaption("Options");
    QFont tahoma("Tahoma");
    tahoma.setPixelSize(11);
    setFont(tahoma);
    // The controls in CreateControls are placed by fixed geometry within this 494×368 client area.
    SetClientSize(494, 368);
    SetDialogBorder();
    CreateControls();
    // Closing the window posts what is typed and saves the store; a failure goes to the error box.
    OnClose = [this](TCloseAction&) { Guarded([this] { FormClose(); }); };
    // The form sees key presses before its controls.
    qApp->installEventFilter(this);
}

TfmOptions::~TfmOptions() {
    // The filter is on the whole application, so it has to be removed before the window is
    // destroyed, or key presses would still reach it.
    qApp->removeEventFilter(this);
    // The grid goes before the dataset it shows.
    if (cxTVOptions)
        cxTVOptions->SetDataSource(nullptr);
}

void TfmOptions::CreateControls() {
    QWidget* client = Client();
    // The data source is owned by the form and points at the state's dataset, so the state
    // outlives the grid bound to it.
    dsOptions_ = std::make_unique<TDataSource>(&state_.cdsOptions);

    cxTVOptions = new TGridTableView(client);
    cxTVOptions->setObjectName("cxTVOptions");
    cxTVOptions->setGeometry(0, 0, 494, 300);
    cxTVOptions->FilterBox()->hide();
    // SEQ is the row key the grid works with.
    cxTVOptions->SetKeyFieldNames("SEQ");
    cxTVOptions->SetColumns(
        {Column("SEQ", 30), Column("TYPE", 50), Column("DESCRIPTION", 125), Column("CONTENT", 273)});
    cxTVOptions->SetReadOnly(false);
    // Full data mode: the header menu may sort the rows; editing follows the dataset's row.
    cxTVOptions->SetGridMode(false);
    // Sorting switched on would take the header's untouched indicator (first column, descending).
    cxTVOptions->SortBy(-1, Qt::AscendingOrder);
    cxTVOptions->SetCellHints(true);
    // Supplies each cell's text and hint; for a memo, the hint holds every line.
    cxTVOptions->OnGetCellText = [this](int row, int column) { return CellText(row, column); };
    cxTVOptions->SetRowSizing(true);
    cxTVOptions->SetRowIndicator(true);
    cxTVOptions->SetColumnsCustomizable(true);
    cxTVOptions->SetStandardPopupMenus(true);
    cxTVOptions->SetProportionalAutoWidth(true);
    cxTVOptions->SetDataSource(dsOptions_.get());
    QTableView* table = cxTVOptions->Table();
    // Both delegates are parented to the table and are freed with it.
    table->setItemDelegateForColumn(ColTYPE, new TTypeDelegate(table));
    contentDelegate_ = new TOptionsContentDelegate(*this, table);
    table->setItemDelegateForColumn(ColCONTENT, contentDelegate_);

    auto* navigator = new QWidget(client);
    navigator->setObjectName("cxTVOptionsNavigator");
    navigator->setGeometry(0, 300, 494, 26);
    auto* bar = new QHBoxLayout(navigator);
    bar->setContentsMargins(2, 1, 2, 1);
    bar->setSpacing(1);
    // Each button calls its member handler inside Guarded. With NoFocus the buttons never take
    // keyboard focus, so the grid keeps it when a button is clicked.
    auto button = [&](const char* name, const char* text, void (TfmOptions::*handler)()) {
        auto* b = new QToolButton(navigator);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(text);
        b->setFocusPolicy(Qt::NoFocus);
        QObject::connect(b, &QToolButton::clicked, this,
                         [this, handler] { Guarded([&] { (this->*handler)(); }); });
        bar->addWidget(b);
        return b;
    };
    btnNavFirst = button("btnNavFirst", "First", &TfmOptions::NavFirst);
    btnNavPrior = button("btnNavPrior", "Prior", &TfmOptions::NavPrior);
    btnNavNext = button("btnNavNext", "Next", &TfmOptions::NavNext);
    btnNavLast = button("btnNavLast", "Last", &TfmOptions::NavLast);
    btnNavAppend = button("btnNavAppend", "Append", &TfmOptions::NavAppend);
    btnNavDelete = button("btnNavDelete", "Delete", &TfmOptions::NavDelete);
    btnNavEdit = button("btnNavEdit", "Edit", &TfmOptions::NavEdit);
    btnNavPost = button("btnNavPost", "Post", &TfmOptions::NavPost);
    btnNavCancel = button("btnNavCancel", "Cancel", &TfmOptions::NavCancel);
    bar->addStretch(1);

    BtnCommit = new QPushButton("&Ok", client);
    BtnCommit->setObjectName("BtnCommit");
    BtnCommit->setGeometry(213, 333, 75, 25);
    BtnCommit->setCursor(Qt::PointingHandCursor);
    // Ok only ends the modal loop; the store is saved by the close handler.
    QObject::connect(BtnCommit, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
}

// Kept apart from paintEvent so the load path can be called on its own; Load itself also returns
// when the store is open.
void TfmOptions::FormPaint() {
    if (!state_.Loaded())
        state_.Load();
}

void TfmOptions::paintEvent(QPaintEvent* event) {
    TForm::paintEvent(event);
    // Once a load has failed, loadFailed_ stops every later paint from trying again and showing
    // the error again.
    if (state_.Loaded() || loadFailed_)
        return;
    try {
        FormPaint();
    } catch (const std::exception& e) {
        // Told once, after the paint; the file stays as it is and the grid stays empty.
        loadFailed_ = true;
        // The message is copied into the lambda because the exception is gone by the time the
        // timer fires.
        QTimer::singleShot(0, this, [message = std::string(e.what())] { ShowError(message); });
    }
}

bool TfmOptions::eventFilter(QObject* watched, QEvent* event) {
    // Installed on the application, the filter sees every key press in every window, and again for
    // each parent a press propagates to. Hidden windows ignore keys.
    if (event->type() == QEvent::KeyPress && isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        // Once per press: the focused control of this window, or the window itself without one.
        bool mine =
            widget && (widget == this || isAncestorOf(widget)) && (focus ? widget == focus : widget == this);
        if (mine) {
            int key = static_cast<QKeyEvent*>(event)->key();
            // F2, F3 and F5 are not consumed; the focused control still receives them.
            if (key == Qt::Key_F2 || key == Qt::Key_F3 || key == Qt::Key_F5)
                Guarded([&] { FormKeyDown(key); });
            // Enter on the grid itself (not in an open editor) moves to the next cell.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && widget == cxTVOptions->Table() &&
                static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
                MoveToNextCell();
                // Returning true keeps the table from handling this Enter itself.
                return true;
            }
        }
    }
    return TForm::eventFilter(watched, event);
}

// Moves to the next column and wraps to the first column of the next row: with four columns, (2,3)
// becomes (3,0). On the last cell of the last row, nothing moves.
void TfmOptions::MoveToNextCell() {
    QTableView* table = cxTVOptions->Table();
    QAbstractItemModel* model = table->model();
    QModelIndex current = table->currentIndex();
    if (!current.isValid())
        return;
    int row = current.row(), column = current.column() + 1;
    if (column >= model->columnCount()) {
        column = 0;
        ++row;
    }
    if (row < model->rowCount())
        table->setCurrentIndex(model->index(row, column));
}

void TfmOptions::FormKeyDown(int key) {
    switch (key) {
    case Qt::Key_F2:
        state_.Edit();
        break;
    case Qt::Key_F3:
        // What is typed in an open cell editor reaches the dataset before the post or refresh acts
        // on it.
        cxTVOptions->PostEditor();
        state_.Post();
        break;
    case Qt::Key_F5:
        cxTVOptions->PostEditor();
        state_.Refresh();
        break;
    default:
        break;
    }
}

void TfmOptions::FormClose() {
    // What the user typed into a cell is kept like a pending edit.
    cxTVOptions->PostEditor();
    state_.Save();
}

// The row is a dataset row. The other columns read their text from the filter model at the row's
// shown position.
TGridCellText TfmOptions::CellText(int row, int column) const {
    if (column != ColCONTENT)
        return {cxTVOptions->FilterModel()
                    .index(cxTVOptions->ShownRowOf(row), column)
                    .data()
                    .toString()
                    .toStdString(),
                {}};
    TContentEditor editor = state_.EditorOfRow(row);
    // Picture cells have no text and no hint; paint draws them instead.
    if (IsPictureEditor(editor))
        return {};
    // The hint is filled only for memo rows.
    std::string content = state_.RowContent(row);
    // The cell shows a memo's first line; its hint every line.
    return {ContentDisplayText(editor, content), editor == TContentEditor::Memo ? content : std::string()};
}

TContentEditor TfmOptions::cxTVOptionsCONTENTGetProperties(int row) const {
    // Picks the CONTENT editor for a row from that row's TYPE.
    return state_.EditorOfRow(row);
}

void TfmOptions::cxEditRepositoryBlobPropertiesButtonClick(int row) {
    TFileDialogOptions options;
    options.Filter = "All File|*.*";
    options.DefaultExt = "*.*";
    options.Title = "Save As...";
    options.InitialDir = ".";
    std::optional<std::string> file = ModalService().OpenFileName(options);
    // A cancelled dialog leaves the row untouched.
    if (!file)
        return;
    Guarded([&] { state_.LoadFileIntoContent(row, *file); });
}

void TfmOptions::PicturePropertiesLoadClick(int row) {
    TFileDialogOptions options;
    // The dialog offers only the files of the row's own picture kind.
    options.Filter = PictureFileFilter(state_.EditorOfRow(row));
    options.Title = "Open";
    std::optional<std::string> file = ModalService().OpenFileName(options);
    if (!file)
        return;
    Guarded([&] { state_.LoadPictureIntoContent(row, *file); });
}

void TfmOptions::MoveToShownRow(int step, bool fromEnd) {
    // Works in the grid's shown order, so it follows a header sort. With fromEnd set, a negative
    // step goes to the first row and a positive one to the last.
    if (!state_.Loaded() || cxTVOptions->ShownRowCount() == 0)
        return;
    cxTVOptions->PostEditor();
    // The rows as the grid shows them, also when sorted from its header.
    int last = cxTVOptions->ShownRowCount() - 1;
    int shown =
        fromEnd ? (step < 0 ? 0 : last) : cxTVOptions->ShownRowOf(state_.cdsOptions.RecNo() - 1) + step;
    // The target is clamped to the shown rows: Next on the last of five rows gives 5, clamped to
    // 4, so the cursor stays put. The shown position is then mapped back to a dataset row.
    cxTVOptions->SetFocusedRow(cxTVOptions->DataSetRowOf(std::clamp(shown, 0, last)));
}

void TfmOptions::NavFirst() {
    MoveToShownRow(-1, true);
}

void TfmOptions::NavPrior() {
    MoveToShownRow(-1, false);
}

void TfmOptions::NavNext() {
    MoveToShownRow(1, false);
}

void TfmOptions::NavLast() {
    MoveToShownRow(1, true);
}

void TfmOptions::NavAppend() {
    if (!state_.Loaded())
        return;
    // A cell being typed in is kept before AppendRow, since AppendRow may drop an untouched new
    // row and move the cursor.
    cxTVOptions->PostEditor();
    int row = state_.AppendRow();
    cxTVOptions->SetFocusedRow(row);
    QTableView* table = cxTVOptions->Table();
    int shown = cxTVOptions->ShownRowOf(row);
    // Puts the grid's current cell on the new row's SEQ column, but only when the grid shows that
    // row.
    if (shown >= 0)
        table->setCurrentIndex(table->model()->index(shown, ColSEQ));
}

void TfmOptions::NavDelete() {
    if (!state_.Loaded() || state_.cdsOptions.IsEmpty())
        return;
    // Kept before the question, so that answering No loses nothing typed.
    cxTVOptions->PostEditor();
    if (!ModalService().Confirm("Delete record?"))
        return;
    // Deletes the current record. The file is written by the close or the next post that writes.
    state_.DeleteRow(state_.cdsOptions.RecNo() - 1);
}

void TfmOptions::NavEdit() {
    state_.Edit();
}

void TfmOptions::NavPost() {
    cxTVOptions->PostEditor();
    state_.Post();
}

void TfmOptions::NavCancel() {
    // The open cell's typing is discarded first, so the dataset cancel does not see it.
    cxTVOptions->CancelEditor();
    state_.Cancel();
}

void ShowOptionsEditor(const std::string& relativeName) {
    // The unique_ptr destroys the form once ShowModal returns, which removes its event filter.
    std::unique_ptr<TfmOptions> form = MakeComponent<TfmOptions>();
    form->SetFileName(OptionsStorePath(relativeName));
    // Centred on the main window, which lives as long as the program.
    if (TfmMain* main = fmMain())
        form->move(main->geometry().center() - form->rect().center());
    form->ShowModal();
}
