/*
 * Keeps a table in memory and lets callers browse, edit, index, filter and save it. TRecordStore
 * owns the rows, each with change flags and an optional copy of its values before the first edit.
 * TClientDataSet keeps `view_`, a list of raw pointers to the store's live rows, filtered and
 * sorted by the index fields, plus a cursor `cur_` into that list. Edits and inserts go into
 * `buffer_` and reach the store only at Post. A field holding a nested dataset points that dataset
 * at the store kept in the current row's cell. Packets enter through Attach and leave through
 * XMLData or SaveToFile.
 */
#include "platform/data/DBClient.h"

#include "platform/data/DBFilter.h"
#include "platform/data/DataPacket.h"
#include "platform/rtl/Classes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Default-constructed cell that RecordCell and CurrentCell return when the row or field is out of
// range, so they can still return a reference.
const TCell kNullCell{};

[[noreturn]] void NotEditing() {
    throw EDatabaseError("Dataset not in edit or insert mode");
}

// Splits on ';', trims only spaces (not tabs) and drops empty pieces, so " A ; ;B" gives {"A","B"}
// and an empty string gives nothing. The `<=` test makes the loop also handle the piece after the
// last ';'.
std::vector<std::string> SplitNames(std::string_view names) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= names.size()) {
        size_t end = names.find(';', start);
        if (end == std::string_view::npos)
            end = names.size();
        std::string_view n = names.substr(start, end - start);
        while (!n.empty() && n.front() == ' ')
            n.remove_prefix(1);
        while (!n.empty() && n.back() == ' ')
            n.remove_suffix(1);
        if (!n.empty())
            out.emplace_back(n);
        start = end + 1;
    }
    return out;
}

// Gives -1, 0 or 1. A null cell sorts before any value, and two nulls are equal. Cells of
// different alternatives are ordered by variant index, so an int64 1 and a double 1.0 never
// compare equal. Alternatives without a case, such as nested stores, always compare equal.
int CompareCells(const TCell& a, const TCell& b) {
    bool an = CellIsNull(a), bn = CellIsNull(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (a.index() != b.index())
        return a.index() < b.index() ? -1 : 1;
    switch (a.index()) {
    case 1:
        return int(std::get<bool>(a)) - int(std::get<bool>(b));
    case 2: {
        int64_t x = std::get<int64_t>(a), y = std::get<int64_t>(b);
        // The comparison form gives -1, 0 or 1 without subtracting, which could overflow for int64
        // values.
        return x < y ? -1 : x > y;
    }
    case 3: {
        double x = std::get<double>(a), y = std::get<double>(b);
        return x < y ? -1 : x > y;
    }
    case 4: {
        int c = std::get<std::string>(a).compare(std::get<std::string>(b));
        return c < 0 ? -1 : c > 0;
    }
    default:
        return 0;
    }
}

} // namespace

// Counts every row with any flag set, including rows flagged deleted, which stay in `rows`. It
// adds the same count from the nested stores held in each row's cells.
int TRecordStore::ChangeCount() const {
    int n = 0;
    for (const auto& rec : rows) {
        if (rec->flags)
            ++n;
        for (const TCell& c : rec->values)
            if (const auto* s = std::get_if<std::shared_ptr<TRecordStore>>(&c))
                if (*s)
                    n += (*s)->ChangeCount();
    }
    return n;
}

void TRecordStore::MergeChangeLog() {
    // The view holds raw pointers to TRecordData objects. Erasing moves only the unique_ptrs, so
    // surviving records keep their addresses, and deleted rows were never in a view.
    std::erase_if(rows, [](const std::unique_ptr<TRecordData>& r) { return (r->flags & rfDeleted) != 0; });
    // After this every flag and saved original is gone, at every nesting level, so ChangeCount
    // gives 0 and CancelUpdates has nothing left to undo.
    for (auto& rec : rows) {
        rec->flags = 0;
        rec->original.reset();
        for (TCell& c : rec->values)
            if (auto* s = std::get_if<std::shared_ptr<TRecordStore>>(&c))
                if (*s)
                    (*s)->MergeChangeLog();
    }
}

// `store_` is never null: it starts as an empty store, and Close replaces it with a fresh one.
TClientDataSet::TClientDataSet() : store_(std::make_shared<TRecordStore>()) {}

// Every data source in `sources_` is told the dataset is going away.
TClientDataSet::~TClientDataSet() {
    for (TDataSource* s : sources_)
        s->DataSetGone();
}

// ---------------------------------------------------------------------------------------------
// Structure

TField* TClientDataSet::Fields(int i) const {
    if (i < 0 || i >= FieldCount())
        throw EListError(Format("List index out of bounds (%d)", i));
    return fields_[static_cast<size_t>(i)].get();
}

// Linear search by SameName that returns the first match, or null. FieldByName is the throwing
// form.
TField* TClientDataSet::FindField(std::string_view name) const {
    for (const auto& f : fields_)
        if (SameName(f->FieldName(), name))
            return f.get();
    return nullptr;
}

TField* TClientDataSet::FieldByName(std::string_view name) const {
    TField* f = FindField(name);
    if (!f)
        throw EDatabaseError(Format("Field '%s' not found", name));
    return f;
}

// Rebuilds the field objects from `fieldDefs_`, copying the settings of any old field with the
// same name.
void TClientDataSet::CreateFields() {
    std::vector<std::unique_ptr<TField>> old = std::move(fields_);
    fields_.clear();
    for (int i = 0; i < fieldDefs_.Count(); ++i) {
        auto f = CreateField(this, fieldDefs_[i], i);
        // Settings made in code survive a reload, as they would on fields made at design time.
        for (const auto& o : old)
            if (SameName(o->FieldName(), f->FieldName())) {
                f->SetDisplayLabel(o->DisplayLabel() == o->FieldName() ? std::string() : o->DisplayLabel());
                f->SetVisible(o->Visible());
                // Read-only is only ever added, so a field that its def already makes read-only
                // stays so.
                if (o->ReadOnly())
                    f->SetReadOnly(true);
                // DoNewRecord converts the default text with the field's CellFromText, so it is
                // only kept when the value kind is unchanged.
                if (!o->DefaultExpression().empty() && o->Kind() == f->Kind())
                    f->SetDefaultExpression(o->DefaultExpression());
            }
        // A nested dataset builds its own fields from its field's definitions, recursively.
        if (auto* df = dynamic_cast<TDataSetField*>(f.get()))
            df->NestedDataSet()->CreateFields();
        fields_.push_back(std::move(f));
    }
}

void TClientDataSet::CheckActive() const {
    if (!Active())
        throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void TClientDataSet::SetActive(bool value) {
    if (value)
        Open();
    else
        Close();
}

// Common load path for CreateDataSet and SetXMLData. The new defs, fields and store are installed
// first, so the dataset ends up active in browse mode even when the index or filter fails.
void TClientDataSet::Attach(const TFieldDefs& defs, std::shared_ptr<TRecordStore> store,
                            TAttributeList params) {
    if (Active())
        Close();
    fieldDefs_ = defs;
    CreateFields();
    store_ = std::move(store);
    params_ = std::move(params);
    state_ = TDataSetState::dsBrowse;
    std::string failure;
    try {
        // An index or filter error is caught and that feature is turned off. Only the first
        // message is kept and thrown once the cursor, nested bindings and observers are all set
        // up.
        PrepareIndex();
    } catch (const EDatabaseError& e) {
        indexFields_.clear();
        failure = e.Message();
    }
    try {
        PrepareFilter();
    } catch (const EDatabaseError& e) {
        filterExpr_.reset();
        filtered_ = false;
        if (failure.empty())
            failure = e.Message();
    }
    RebuildView();
    SetCursor(view_.empty() ? -1 : 0);
    bof_ = true;
    eof_ = view_.empty();
    BindNested();
    Notify(TDataEvent::LayoutChanged);
    // The data is in; an index or filter that does not fit it is reported, and left off.
    if (!failure.empty())
        throw EDatabaseError(failure);
}

// Starts from a new, empty store and keeps the current parameters.
void TClientDataSet::CreateDataSet() {
    if (master_)
        throw EDatabaseError("A nested dataset opens with its master");
    if (fieldDefs_.Count() == 0)
        throw EDatabaseError("Cannot create a dataset without field definitions");
    Attach(TFieldDefs(fieldDefs_), std::make_shared<TRecordStore>(), params_);
}

// Only a file source is handled here. The work is done by LoadFromFile, then SetXMLData, then
// Attach.
void TClientDataSet::Open() {
    if (Active())
        return;
    if (fileName_.empty())
        throw EDatabaseError("Missing data provider or data packet");
    LoadFromFile(fileName_);
}

// Replaces the store rather than clearing it, so any other holder of the old shared store keeps
// its rows. Nested datasets close first, then AfterClose runs, then observers are notified.
void TClientDataSet::Close() {
    if (!Active())
        return;
    buffer_.clear();
    state_ = TDataSetState::dsInactive;
    store_ = std::make_shared<TRecordStore>();
    view_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
    for (const auto& f : fields_)
        if (auto* df = dynamic_cast<TDataSetField*>(f.get()))
            df->NestedDataSet()->Close();
    if (AfterClose)
        AfterClose(*this);
    Notify(TDataEvent::LayoutChanged);
}

// Drops every row outright, flagging none as deleted, so the change log for this store goes too.
// Any pending edit is discarded, not posted.
void TClientDataSet::EmptyDataSet() {
    CheckActive();
    buffer_.clear();
    state_ = TDataSetState::dsBrowse;
    store_->rows.clear();
    view_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
    BindNested();
    Notify(TDataEvent::LayoutChanged);
}

bool TClientDataSet::IsEmpty() const {
    // During an insert the buffer is a pending record, so the dataset is not reported empty even
    // with no rows.
    return view_.empty() && state_ != TDataSetState::dsInsert;
}

// ---------------------------------------------------------------------------------------------
// Views, indexes and filters

void TClientDataSet::PrepareIndex() {
    // Resolves each name to a field position. It throws on an unknown name or a nested field, and
    // may leave `indexFields_` half filled, so every caller clears it or prepares again.
    indexFields_.clear();
    for (const std::string& n : SplitNames(indexFieldNames_)) {
        TField* f = FieldByName(n);
        if (f->Kind() == TValueKind::Nested)
            throw EDatabaseError("Field '" + f->FieldName() + "' cannot be indexed");
        indexFields_.push_back(f->Index());
    }
}

// With filtering off, or text that is only whitespace, `filterExpr_` stays null and PassesFilter
// accepts every row.
void TClientDataSet::PrepareFilter() {
    filterExpr_.reset();
    if (!filtered_)
        return;
    std::string_view text = filter_;
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return;
    filterExpr_ =
        TFilterExpression::Parse(text, [this](std::string_view n) -> const TField* { return FindField(n); });
}

bool TClientDataSet::PassesFilter(const TRecordData& rec) const {
    return !filterExpr_ || filterExpr_->Matches(rec.values);
}

// The first index field that differs decides. With index "A;B", {1,5} against {1,3} ties on A and
// returns 1 on B.
int TClientDataSet::CompareRecords(const std::vector<TCell>& a, const std::vector<TCell>& b) const {
    for (int i : indexFields_) {
        int c = CompareCells(a[static_cast<size_t>(i)], b[static_cast<size_t>(i)]);
        if (c)
            return c;
    }
    return 0;
}

// Rows flagged deleted never enter the view. The stable sort keeps store order among rows with
// equal keys, which the append path in Post relies on.
void TClientDataSet::RebuildView() {
    view_.clear();
    view_.reserve(store_->rows.size());
    for (const auto& rec : store_->rows)
        if (!(rec->flags & rfDeleted) && PassesFilter(*rec))
            view_.push_back(rec.get());
    if (!indexFields_.empty())
        std::stable_sort(view_.begin(), view_.end(), [this](const TRecordData* a, const TRecordData* b) {
            return CompareRecords(a->values, b->values) < 0;
        });
}

// While inactive the names are only stored. A bad list restores the old names and index and
// rethrows, leaving the view untouched.
void TClientDataSet::SetIndexFieldNames(std::string names) {
    std::string old = std::move(indexFieldNames_);
    indexFieldNames_ = std::move(names);
    if (!Active())
        return;
    try {
        PrepareIndex();
    } catch (...) {
        indexFieldNames_ = std::move(old);
        PrepareIndex();
        throw;
    }
    // Any pending edit is posted before the view is rebuilt and the cursor moved to the first row.
    CheckBrowseMode();
    RebuildView();
    First();
    Notify(TDataEvent::LayoutChanged);
}

// While filtering is off the text is only stored and is parsed when SetFiltered turns it on. A
// text that fails to parse restores the old one.
void TClientDataSet::SetFilter(std::string filter) {
    std::string old = std::move(filter_);
    filter_ = std::move(filter);
    if (!Active() || !filtered_)
        return;
    try {
        PrepareFilter();
    } catch (...) {
        filter_ = std::move(old);
        PrepareFilter();
        throw;
    }
    CheckBrowseMode();
    RebuildView();
    First();
    Notify(TDataEvent::LayoutChanged);
}

void TClientDataSet::SetFiltered(bool value) {
    if (value == filtered_)
        return;
    filtered_ = value;
    if (!Active())
        return;
    try {
        PrepareFilter();
    } catch (...) {
        // A filter that cannot be parsed leaves filtering off. The text stays in `filter_`.
        filtered_ = false;
        filterExpr_.reset();
        throw;
    }
    CheckBrowseMode();
    RebuildView();
    First();
    Notify(TDataEvent::LayoutChanged);
}

// ---------------------------------------------------------------------------------------------
// Cursor

void TClientDataSet::SetCursor(int index) {
    cur_ = index;
}

// Rebinds nested datasets to the new current row before AfterScroll and the RecordMoved event run.
void TClientDataSet::Scrolled() {
    BindNested();
    if (AfterScroll)
        AfterScroll(*this);
    Notify(TDataEvent::RecordMoved);
}

void TClientDataSet::First() {
    CheckActive();
    CheckBrowseMode();
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    Scrolled();
}

void TClientDataSet::Last() {
    CheckActive();
    CheckBrowseMode();
    cur_ = static_cast<int>(view_.size()) - 1;
    eof_ = true;
    bof_ = view_.empty();
    Scrolled();
}

// At the last row only `eof_` is set. The cursor stays and Scrolled does not run, so no event
// fires.
void TClientDataSet::Next() {
    CheckActive();
    CheckBrowseMode();
    if (cur_ + 1 < static_cast<int>(view_.size())) {
        ++cur_;
        bof_ = eof_ = false;
        Scrolled();
    } else {
        eof_ = true;
        bof_ = view_.empty();
    }
}

void TClientDataSet::Prior() {
    CheckActive();
    CheckBrowseMode();
    if (cur_ > 0) {
        --cur_;
        bof_ = eof_ = false;
        Scrolled();
    } else {
        bof_ = true;
        eof_ = view_.empty();
    }
}

// Counts only the steps where the cursor really moved. With three rows and the cursor on the
// second, MoveBy(5) steps once, then a Next that hits the end sets eof, and it returns 1.
int TClientDataSet::MoveBy(int distance) {
    int moved = 0;
    while (distance > 0 && !Eof()) {
        int before = cur_;
        Next();
        if (cur_ != before)
            ++moved;
        --distance;
    }
    while (distance < 0 && !Bof()) {
        int before = cur_;
        Prior();
        if (cur_ != before)
            --moved;
        ++distance;
    }
    return moved;
}

int TClientDataSet::RecordCount() const {
    return Active() ? static_cast<int>(view_.size()) : 0;
}

// One-based, so it gives 0 when there is no current row and -1 while inserting.
int TClientDataSet::RecNo() const {
    if (state_ == TDataSetState::dsInsert)
        return -1;
    return cur_ + 1;
}

void TClientDataSet::SetRecNo(int value) {
    CheckActive();
    CheckBrowseMode();
    // A number outside 1 to RecordCount is ignored without an error.
    if (value < 1 || value > static_cast<int>(view_.size()))
        return;
    cur_ = value - 1;
    bof_ = eof_ = false;
    Scrolled();
}

// Scans the view in order and moves to the first match. Key fields are resolved and the number of
// values checked before any pending edit is posted. With no match the cursor stays and nothing
// fires.
bool TClientDataSet::Locate(std::string_view keyFields, const std::vector<TCell>& keyValues,
                            TLocateOptions options) {
    CheckActive();
    std::vector<TField*> fields;
    for (const std::string& n : SplitNames(keyFields))
        fields.push_back(FieldByName(n));
    if (fields.empty() || fields.size() != keyValues.size())
        throw EDatabaseError("Locate needs one value per key field");
    CheckBrowseMode();
    for (size_t r = 0; r < view_.size(); ++r) {
        bool all = true;
        for (size_t k = 0; k < fields.size() && all; ++k) {
            const TCell& have = view_[r]->values[static_cast<size_t>(fields[k]->Index())];
            const TCell& want = keyValues[k];
            const auto* hs = std::get_if<std::string>(&have);
            const auto* ws = std::get_if<std::string>(&want);
            // The options apply only when both cells are strings. With loPartialKey the record's
            // text is cut to the key's length, so "Smithson" matches "Smith".
            if (hs && ws && (options & (loCaseInsensitive | loPartialKey))) {
                std::string_view h = *hs;
                if ((options & loPartialKey) && h.size() > ws->size())
                    h = h.substr(0, ws->size());
                all = (options & loCaseInsensitive) ? SameName(h, *ws) : h == *ws;
            } else {
                // Any other pair must match exactly, type included, so an int64 key never finds a
                // double.
                all = CompareCells(have, want) == 0 && have.index() == want.index();
            }
        }
        if (all) {
            cur_ = static_cast<int>(r);
            bof_ = eof_ = false;
            Scrolled();
            return true;
        }
    }
    return false;
}

// The text is converted by the key field, so a key such as "12" is matched as that field's own
// kind of value.
bool TClientDataSet::Locate(std::string_view keyField, std::string_view keyText, TLocateOptions options) {
    CheckActive();
    TField* f = FieldByName(keyField);
    TCell key;
    try {
        key = f->CellFromText(keyText);
    } catch (const EConvertError&) {
        return false; // a text the field cannot hold matches no record
    }
    return Locate(keyField, std::vector<TCell>{std::move(key)}, options);
}

// ---------------------------------------------------------------------------------------------
// Values

const std::vector<TCell>* TClientDataSet::CurrentValuesOrNull() const {
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        return &buffer_;
    if (cur_ >= 0 && cur_ < static_cast<int>(view_.size()))
        return &view_[static_cast<size_t>(cur_)]->values;
    return nullptr;
}

// The reference points into the row itself and stays valid only while that row and its values are
// unchanged.
const TCell& TClientDataSet::RecordCell(int row, int fieldIndex) const {
    if (row < 0 || row >= static_cast<int>(view_.size()))
        return kNullCell;
    const std::vector<TCell>& v = view_[static_cast<size_t>(row)]->values;
    if (fieldIndex < 0 || fieldIndex >= static_cast<int>(v.size()))
        return kNullCell;
    return v[static_cast<size_t>(fieldIndex)];
}

const TCell& TClientDataSet::CurrentCell(int fieldIndex) const {
    const std::vector<TCell>* v = CurrentValuesOrNull();
    if (!v || fieldIndex < 0 || fieldIndex >= static_cast<int>(v->size()))
        return kNullCell;
    return (*v)[static_cast<size_t>(fieldIndex)];
}

void TClientDataSet::SetCurrentCell(int fieldIndex, TCell value) {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        NotEditing();
    // Fields throws EListError for a bad index, before the read-only and nested checks run.
    TField* f = Fields(fieldIndex);
    if (f->ReadOnly())
        throw EDatabaseError(Format("Field '%s' cannot be modified", f->FieldName()));
    if (f->Kind() == TValueKind::Nested)
        throw EDatabaseError(
            Format("Field '%s' holds a nested dataset; edit its rows there", f->FieldName()));
    buffer_[static_cast<size_t>(fieldIndex)] = std::move(value);
    Notify(TDataEvent::DataChanged);
}

// Points each nested dataset at the store in the current record's cell. In edit or insert mode
// this is the buffer's cell, whose shared store moves with the buffer into the row at Post.
void TClientDataSet::BindNested() {
    for (const auto& f : fields_) {
        auto* df = dynamic_cast<TDataSetField*>(f.get());
        if (!df)
            continue;
        TClientDataSet& nested = *df->NestedDataSet();
        std::shared_ptr<TRecordStore> store;
        if (Active()) {
            std::vector<TCell>* values = nullptr;
            if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
                values = &buffer_;
            else if (cur_ >= 0 && cur_ < static_cast<int>(view_.size()))
                values = &view_[static_cast<size_t>(cur_)]->values;
            if (values) {
                TCell& c = (*values)[static_cast<size_t>(f->Index())];
                // A null nested cell gets a new store here, written into the row itself even in
                // browse mode.
                if (CellIsNull(c))
                    c = std::make_shared<TRecordStore>();
                store = std::get<std::shared_ptr<TRecordStore>>(c);
            }
        }
        nested.buffer_.clear();
        if (!store) {
            if (nested.Active())
                nested.Close();
            continue;
        }
        // A nested dataset already open on this store keeps its view and cursor.
        if (nested.store_ == store && nested.Active())
            continue;
        nested.store_ = store;
        bool wasActive = nested.Active();
        nested.state_ = TDataSetState::dsBrowse;
        // Only a dataset that is just opening prepares its index and filter, and turns off
        // whichever fails, without throwing.
        if (!wasActive) {
            try {
                nested.PrepareIndex();
                nested.PrepareFilter();
            } catch (const EDatabaseError&) {
                nested.indexFields_.clear();
                nested.filterExpr_.reset();
            }
        }
        nested.RebuildView();
        nested.cur_ = nested.view_.empty() ? -1 : 0;
        nested.bof_ = true;
        nested.eof_ = nested.view_.empty();
        nested.BindNested();
        nested.Notify(TDataEvent::LayoutChanged);
    }
}

// ---------------------------------------------------------------------------------------------
// Editing

void TClientDataSet::CheckBrowseMode() {
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        Post();
}

void TClientDataSet::Edit() {
    CheckActive();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        return;
    if (view_.empty()) {
        // Editing an empty dataset starts a new record.
        Insert();
        return;
    }
    // The row is copied, so it stays unchanged until Post and Cancel simply drops the copy.
    buffer_ = view_[static_cast<size_t>(cur_)]->values;
    state_ = TDataSetState::dsEdit;
    BindNested();
    Notify(TDataEvent::StateChanged);
}

// BeforeInsert can throw to stop the insert before any state changes. Nested fields start with
// their own empty store. Default texts are read as filter literals and converted by the field.
// OnNewRecord runs last, once the buffer exists.
void TClientDataSet::DoNewRecord(bool append) {
    CheckActive();
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    buffer_.assign(fields_.size(), TCell{});
    for (const auto& f : fields_) {
        if (f->Kind() == TValueKind::Nested)
            buffer_[static_cast<size_t>(f->Index())] = std::make_shared<TRecordStore>();
        else if (!f->DefaultExpression().empty())
            buffer_[static_cast<size_t>(f->Index())] =
                f->CellFromText(ParseFilterLiteral(f->DefaultExpression()).text);
    }
    appending_ = append;
    state_ = TDataSetState::dsInsert;
    BindNested();
    Notify(TDataEvent::StateChanged);
    if (OnNewRecord)
        OnNewRecord(*this);
}

void TClientDataSet::Insert() {
    DoNewRecord(false);
}

void TClientDataSet::Append() {
    DoNewRecord(true);
}

// Linear search. When the record is not found it returns `rows.size()`, which as an insert
// position means the end.
size_t TClientDataSet::StoreIndexOf(const TRecordData* rec) const {
    for (size_t i = 0; i < store_->rows.size(); ++i)
        if (store_->rows[i].get() == rec)
            return i;
    return store_->rows.size();
}

// When the record is filtered out, the old position is clamped to the new view: position 4 in a
// view of three rows becomes 2.
void TClientDataSet::PlaceInView(TRecordData* rec) {
    int old = cur_;
    RebuildView();
    auto it = std::find(view_.begin(), view_.end(), rec);
    if (it != view_.end())
        cur_ = static_cast<int>(it - view_.begin());
    else
        cur_ = view_.empty() ? -1 : std::clamp(old, 0, static_cast<int>(view_.size()) - 1);
}

// BeforePost runs before the required-field check, so it can still fill in values.
void TClientDataSet::Post() {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        return;
    if (BeforePost)
        BeforePost(*this);
    for (const auto& f : fields_)
        if (f->Required() && f->Kind() != TValueKind::Nested &&
            CellIsNull(buffer_[static_cast<size_t>(f->Index())]))
            throw EDatabaseError(Format("Field '%s' must have a value", f->FieldName()));
    if (state_ == TDataSetState::dsInsert) {
        auto rec = std::make_unique<TRecordData>();
        rec->values = std::move(buffer_);
        rec->flags = logChanges_ ? rfInserted : 0;
        TRecordData* raw = rec.get();
        // Appending, or having no valid current row, puts the record at the end of the store.
        bool atEnd = appending_ || cur_ < 0 || cur_ >= static_cast<int>(view_.size());
        if (atEnd) {
            store_->rows.push_back(std::move(rec));
            // Appends are the bulk path: place the record without rebuilding the view.
            if (PassesFilter(*raw)) {
                // The record is last in the store, so upper_bound puts it after equal keys, where
                // stable_sort would. With keys 1,2,2,3 a new 2 lands at position 3.
                auto pos = indexFields_.empty()
                               ? view_.end()
                               : std::upper_bound(view_.begin(), view_.end(), raw,
                                                  [this](const TRecordData* a, const TRecordData* b) {
                                                      return CompareRecords(a->values, b->values) < 0;
                                                  });
                cur_ = static_cast<int>(pos - view_.begin());
                view_.insert(pos, raw);
            } else {
                // A new record the filter hides stays in the store but not in the view, and the
                // cursor stays in range.
                cur_ = view_.empty() ? -1 : std::clamp(cur_, 0, static_cast<int>(view_.size()) - 1);
            }
        } else {
            // An insert goes before the current row's store position, then the view is rebuilt and
            // may move it by key.
            size_t at = StoreIndexOf(view_[static_cast<size_t>(cur_)]);
            store_->rows.insert(store_->rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(rec));
            PlaceInView(raw);
        }
    } else {
        TRecordData* rec = view_[static_cast<size_t>(cur_)];
        if (rec->values != buffer_) {
            // Rows inserted since the last merge stay marked inserted. For other rows only the
            // first edit saves `original`, so CancelUpdates restores the values from before any
            // edit.
            if (logChanges_ && !(rec->flags & rfInserted)) {
                if (!rec->original)
                    rec->original = std::make_unique<std::vector<TCell>>(rec->values);
                rec->flags |= rfModified;
            }
            // Only a changed key moves the record; bulk edits (ticking every row) stay linear.
            bool keyChanged = !indexFields_.empty() && CompareRecords(rec->values, buffer_) != 0;
            rec->values = std::move(buffer_);
            if (keyChanged)
                PlaceInView(rec);
            else if (!PassesFilter(*rec)) {
                // Dropping the row leaves the cursor on the row that followed it, or on the last
                // row.
                view_.erase(view_.begin() + cur_);
                cur_ = view_.empty() ? -1 : std::min(cur_, static_cast<int>(view_.size()) - 1);
            }
        }
    }
    buffer_.clear();
    state_ = TDataSetState::dsBrowse;
    bof_ = eof_ = false;
    if (view_.empty())
        bof_ = eof_ = true;
    // Rebinding after the commit moves nested datasets from the buffer's cell to the stored row's
    // cell.
    BindNested();
    Notify(TDataEvent::DataChanged);
    if (AfterPost)
        AfterPost(*this);
}

// An unposted new record is dropped along with its nested store. No After event runs, only
// DataChanged.
void TClientDataSet::Cancel() {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        return;
    buffer_.clear();
    state_ = TDataSetState::dsBrowse;
    BindNested();
    Notify(TDataEvent::DataChanged);
}

// Deleting during an insert only cancels it. A pending edit is discarded, not posted, before the
// row goes.
void TClientDataSet::Delete() {
    CheckActive();
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (state_ == TDataSetState::dsEdit)
        Cancel();
    if (view_.empty())
        throw EDatabaseError("Cannot perform this operation on an empty dataset");
    TRecordData* rec = view_[static_cast<size_t>(cur_)];
    // While logging, a row that existed before the last merge is only flagged, so ChangeCount
    // counts it and CancelUpdates brings it back. A row inserted since then is erased.
    if (logChanges_ && !(rec->flags & rfInserted)) {
        rec->flags |= rfDeleted;
    } else {
        size_t at = StoreIndexOf(rec);
        store_->rows.erase(store_->rows.begin() + static_cast<std::ptrdiff_t>(at));
    }
    view_.erase(view_.begin() + cur_);
    // The cursor stays on the same position, now the next row, or moves to the new last row.
    if (cur_ >= static_cast<int>(view_.size()))
        cur_ = static_cast<int>(view_.size()) - 1;
    bof_ = eof_ = view_.empty();
    Scrolled();
    Notify(TDataEvent::LayoutChanged);
}

// ---------------------------------------------------------------------------------------------
// Change log

int TClientDataSet::ChangeCount() const {
    return store_->ChangeCount();
}

// Merging can erase deleted rows of nested stores that an open nested view still points to, so
// those views are rebuilt.
void TClientDataSet::MergeChangeLog() {
    CheckActive();
    CheckBrowseMode();
    store_->MergeChangeLog();
    RefreshNested();
    Notify(TDataEvent::DataChanged);
}

// Pending edits are discarded rather than posted, unlike most other operations. The undo drops
// inserted rows and restores originals, which also revives rows flagged deleted. It then recurses
// into the nested stores of the restored values.
void TClientDataSet::CancelUpdates() {
    CheckActive();
    Cancel();
    std::function<void(TRecordStore&)> undo = [&undo](TRecordStore& s) {
        std::erase_if(s.rows,
                      [](const std::unique_ptr<TRecordData>& r) { return (r->flags & rfInserted) != 0; });
        for (auto& rec : s.rows) {
            if (rec->original)
                rec->values = std::move(*rec->original);
            rec->original.reset();
            rec->flags = 0;
            for (TCell& c : rec->values)
                if (auto* n = std::get_if<std::shared_ptr<TRecordStore>>(&c))
                    if (*n)
                        undo(**n);
        }
    };
    undo(*store_);
    RebuildView();
    RefreshNested();
    First();
    Notify(TDataEvent::LayoutChanged);
}

// Keeps each nested dataset on its current store but resets its view and cursor to the first row,
// dropping any pending edit.
void TClientDataSet::RefreshNested() {
    // Rows of the details may have gone with the change log; their views must not keep them.
    for (const auto& f : fields_)
        if (auto* df = dynamic_cast<TDataSetField*>(f.get())) {
            TClientDataSet& nested = *df->NestedDataSet();
            if (!nested.Active())
                continue;
            nested.buffer_.clear();
            nested.state_ = TDataSetState::dsBrowse;
            nested.RebuildView();
            nested.cur_ = nested.view_.empty() ? -1 : 0;
            nested.bof_ = true;
            nested.eof_ = nested.view_.empty();
            nested.RefreshNested();
            nested.Notify(TDataEvent::LayoutChanged);
        }
}

// ---------------------------------------------------------------------------------------------
// Observers

void TClientDataSet::DisableControls() {
    ++disableCount_;
}

void TClientDataSet::EnableControls() {
    if (disableCount_ == 0)
        return;
    // Events raised while disabled collapse into one LayoutChanged, whatever they were. An extra
    // EnableControls is ignored.
    if (--disableCount_ == 0 && pendingNotify_) {
        pendingNotify_ = false;
        Notify(TDataEvent::LayoutChanged);
    }
}

int TClientDataSet::AddObserver(std::function<void(TDataEvent)> observer) {
    // Ids come from a counter and are never handed out twice, so RemoveObserver with a stale id
    // removes nothing.
    int id = nextObserver_++;
    observers_.emplace_back(id, std::move(observer));
    return id;
}

void TClientDataSet::RemoveObserver(int id) {
    std::erase_if(observers_, [id](const auto& o) { return o.first == id; });
}

void TClientDataSet::Notify(TDataEvent event) {
    if (disableCount_ > 0) {
        pendingNotify_ = true;
        return;
    }
    // Observers run from a copy, so one may add or remove observers during the callback. One
    // removed mid-event still receives that event.
    auto copy = observers_;
    for (const auto& [id, fn] : copy)
        if (fn)
            fn(event);
}

// ---------------------------------------------------------------------------------------------
// Data packets

std::string TClientDataSet::XMLData() {
    CheckActive();
    // Posts any pending edit so the packet includes it.
    CheckBrowseMode();
    return WriteDataPacket(fieldDefs_, *store_, params_);
}

void TClientDataSet::SetXMLData(std::string_view packet) {
    if (master_)
        throw EDatabaseError("A nested dataset takes its data from its master");
    // The packet is read before Attach closes the current data, so if reading throws the open data
    // stays as it was.
    TDataPacketContent content = ReadDataPacket(packet);
    Attach(content.defs, std::move(content.store), std::move(content.params));
}

void TClientDataSet::LoadFromFile(const std::string& fileName) {
    std::string text;
    try {
        // Read failures are rethrown as EInOutError. Packet errors are rethrown with the file name
        // in front.
        text = ReadFileBytes(fileName);
    } catch (const EStreamError& e) {
        throw EInOutError(e.Message());
    }
    try {
        SetXMLData(text);
    } catch (const EDBClient& e) {
        throw EDBClient("File \"" + fileName + "\": " + e.Message());
    }
}

void TClientDataSet::SaveToFile(const std::string& fileName) {
    std::string text = XMLData();
    // mkstemp replaces the X's in the buffer in place, giving a file beside the target. Renaming
    // it over the target means readers see either the old file or the complete new one.
    std::string temp = TempNameBeside(fileName, ".XXXXXX");
    int fd = mkstemp(temp.data());
    if (fd < 0)
        throw EInOutError("Could not write file \"" + fileName + "\": " + std::strerror(errno));
    size_t done = 0;
    int err = 0;
    while (done < text.size()) {
        // Loops because write may store only part of the data, and retries when interrupted by a
        // signal.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Syncing before the rename puts the data on disk before the name points to it.
    if (!err && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    // mkstemp makes the file private; a saved packet is an ordinary file.
    if (!err) {
        // umask can only be read by setting it, so it is set and put back straight away.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(temp.c_str(), 0666 & ~mask);
    }
    if (!err && std::rename(temp.c_str(), fileName.c_str()) != 0)
        err = errno;
    // On any failure the temporary file is removed and the target is left as it was.
    if (err) {
        std::remove(temp.c_str());
        throw EInOutError("Could not write file \"" + fileName + "\": " + std::strerror(err));
    }
}
