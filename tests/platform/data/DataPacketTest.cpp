/*
 * Tests how TClientDataSet reads and writes XML data packets. It checks that a loaded packet saves
 * back as the same text, and reads values through typed fields. It checks the reader's tolerance,
 * its refusals and their messages, and saving to and loading from files. Packet builds the exact
 * envelope the writer produces, so round-trip cases compare whole texts. kAllTypes and kNested
 * supply the field definitions most cases share. A refused load leaves the dataset as it was, and
 * the bool-returning Base64 helpers used for binary fields are checked alongside.
 */
#include "platform/data/DataPacket.h"
#include "platform/data/DBClient.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Wraps fields, rows and optional PARAMS attributes in the envelope the writer emits, including
// the declaration and the two spaces before the root, so a saved packet compares equal as text.
std::string Packet(const std::string& fields, const std::string& rows, const std::string& params = "") {
    return "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" +
           fields + "</FIELDS><PARAMS" + params + "/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Every byte value from 0 to 255 once, in order, to check that a binary field passes each byte
// unchanged.
std::string AllBytes() {
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += static_cast<char>(i);
    return s;
}

// One field of each type and subtype the reader knows, with required, readonly and Autoinc flags.
const std::string kAllTypes =
    "<FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"FC\" fieldtype=\"string\" SUBTYPE=\"FixedChar\" WIDTH=\"3\"/>"
    "<FIELD attrname=\"W\" fieldtype=\"string.uni\" WIDTH=\"40\"/>"
    "<FIELD attrname=\"I1\" fieldtype=\"i1\"/><FIELD attrname=\"I2\" fieldtype=\"i2\"/>"
    "<FIELD attrname=\"I4\" fieldtype=\"i4\" required=\"true\"/>"
    "<FIELD attrname=\"AI\" fieldtype=\"i4\" readonly=\"true\" SUBTYPE=\"Autoinc\"/>"
    "<FIELD attrname=\"I8\" fieldtype=\"i8\"/><FIELD attrname=\"U1\" fieldtype=\"ui1\"/>"
    "<FIELD attrname=\"U2\" fieldtype=\"ui2\"/><FIELD attrname=\"U4\" fieldtype=\"ui4\"/>"
    "<FIELD attrname=\"R\" fieldtype=\"r8\"/><FIELD attrname=\"M\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
    "<FIELD attrname=\"F\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"19\"/>"
    "<FIELD attrname=\"FF\" fieldtype=\"fixedFMT\" DECIMALS=\"4\" WIDTH=\"24\"/>"
    "<FIELD attrname=\"B\" fieldtype=\"boolean\"/><FIELD attrname=\"D\" fieldtype=\"date\"/>"
    "<FIELD attrname=\"T\" fieldtype=\"time\"/><FIELD attrname=\"DT\" fieldtype=\"dateTime\"/>"
    "<FIELD attrname=\"ST\" fieldtype=\"SQLdateTime\"/>"
    "<FIELD attrname=\"BIN\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>"
    "<FIELD attrname=\"MEMO\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
    "<FIELD attrname=\"G\" fieldtype=\"bin.hex\" SUBTYPE=\"Graphics\"/>"
    "<FIELD attrname=\"FM\" fieldtype=\"bin.hex\" SUBTYPE=\"Formatted\"/>"
    "<FIELD attrname=\"WM\" fieldtype=\"bin.hex\" SUBTYPE=\"WideText\"/>";

// Lines nests inside each row and Serials inside each line. A nested field's rows are written as
// elements named ROW plus the field name, such as ROWLines.
const std::string kNested = "<FIELD attrname=\"DocNo\" fieldtype=\"string\" WIDTH=\"20\"/>"
                            "<FIELD attrname=\"Lines\" fieldtype=\"nested\"><FIELDS>"
                            "<FIELD attrname=\"ItemCode\" fieldtype=\"string\" WIDTH=\"30\"/>"
                            "<FIELD attrname=\"Serials\" fieldtype=\"nested\"><FIELDS>"
                            "<FIELD attrname=\"SN\" fieldtype=\"string\" WIDTH=\"10\"/>"
                            "</FIELDS><PARAMS/></FIELD>"
                            "</FIELDS><PARAMS LCID=\"1033\"/></FIELD>";

TEST(DataPacket, LoadThenSaveGivesTheSamePacket) {
    std::string blob = Base64Encode(AllBytes());
    // Values sit at the ends of each integer range, and the binary field holds every byte, so any
    // loss or reformatting shows. RowState marks and CHANGE_LOG lists must come back verbatim too.
    struct Case {
        const char* name;
        std::string packet;
    } cases[] = {
        {"every field type, values",
         Packet(
             kAllTypes,
             "<ROW S=\"Ab c\" FC=\"XYZ\" W=\"\xC3\xA9t\xC3\xA9\" I1=\"-128\" I2=\"-32768\" I4=\"2147483647\" "
             "AI=\"7\" I8=\"-9223372036854775808\" U1=\"255\" U2=\"65535\" U4=\"4294967295\" R=\"-1.5e-07\" "
             "M=\"1234.56\" F=\"0.1\" FF=\"12345.6789\" B=\"TRUE\" D=\"20261231\" T=\"235959999\" "
             "DT=\"18991230T00:00:00001\" ST=\"00010101T12:30:45500\" BIN=\"" +
                 blob + "\" MEMO=\"bGluZTEKbGluZTI=\" G=\"R0lG\" FM=\"e1xydGY=\" WM=\"AA==\"/>")},
        {"every field type, nulls and empties",
         Packet(kAllTypes,
                "<ROW I4=\"0\"/><ROW S=\"\" I4=\"1\" R=\"0\" B=\"FALSE\" D=\"18991229\" BIN=\"\"/>")},
        {"text needing escapes", Packet("<FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"50\"/>",
                                        "<ROW S=\"a&amp;b&lt;c&gt;d&quot;e'f&#10;g&#13;h&#9;i\"/>")},
        {"nested details, two levels",
         Packet(kNested, "<ROW DocNo=\"IV-1\"><Lines><ROWLines ItemCode=\"A\"><Serials><ROWSerials SN=\"1\"/>"
                         "<ROWSerials SN=\"2\"/></Serials></ROWLines><ROWLines ItemCode=\"B\"/></Lines></ROW>"
                         "<ROW DocNo=\"IV-2\"/>")},
        {"change log row states",
         Packet("<FIELD attrname=\"Code\" fieldtype=\"string\" WIDTH=\"10\"/><FIELD attrname=\"Qty\" "
                "fieldtype=\"i4\"/>",
                "<ROW Code=\"A\" Qty=\"1\"/><ROW RowState=\"2\" Code=\"B\" Qty=\"2\"/><ROW RowState=\"4\" "
                "Code=\"C\"/>"
                "<ROW RowState=\"1\" Code=\"D\" Qty=\"4\"/><ROW RowState=\"8\" Code=\"D\" Qty=\"40\"/>",
                " CHANGE_LOG=\"2 0 2 3 0 4 5 4 8\"")},
        {"detail updated",
         Packet(kNested,
                "<ROW RowState=\"64\" DocNo=\"IV-1\"><Lines><ROWLines RowState=\"4\" ItemCode=\"N\"/>"
                "</Lines></ROW>",
                " CHANGE_LOG=\"1 0 64\"")},
        {"params kept", Packet("<FIELD attrname=\"Code\" fieldtype=\"string\" WIDTH=\"10\"/>", "",
                               " LCID=\"1033\" DEFAULT_ORDER=\"1\" PRIMARY_KEY=\"1\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet ds;
        ASSERT_NO_THROW(ds.SetXMLData(c.packet));
        // The saved text must equal the input exactly, attribute order included.
        EXPECT_EQ(ds.XMLData(), c.packet);
        // A second dataset loaded from the saved text keeps it too.
        TClientDataSet again;
        again.SetXMLData(ds.XMLData());
        EXPECT_EQ(again.XMLData(), c.packet);
    }
}

TEST(DataPacket, ValuesReadFromEveryType) {
    TClientDataSet ds;
    ds.SetXMLData(
        Packet(kAllTypes, "<ROW S=\"x\" I2=\"-5\" I4=\"42\" I8=\"9000000000\" R=\"2.25\" B=\"TRUE\" "
                          "D=\"20260315\" DT=\"20260315T13:45:30250\" BIN=\"" +
                              Base64Encode(AllBytes()) + "\"/>"));
    // Field classes follow fieldtype and SUBTYPE: i2 is a smallint field, a Money r8 a currency
    // field, fixed a BCD field, and fixedFMT an FMT BCD field that inherits from it. Name lookup
    // ignores case.
    EXPECT_EQ(ds.FieldByName("i2")->ClassName(), "TSmallintField");
    EXPECT_EQ(ds.FieldByName("M")->ClassName(), "TCurrencyField");
    EXPECT_EQ(ds.FieldByName("F")->ClassName(), "TBCDField");
    EXPECT_EQ(ds.FieldByName("MEMO")->ClassName(), "TMemoField");
    EXPECT_EQ(ds.FieldByName("FF")->ClassName(), "TFMTBCDField");
    EXPECT_EQ(ds.FieldByName("ST")->ClassName(), "TSQLTimeStampField");
    EXPECT_TRUE(ds.FieldByName("FF")->InheritsFrom(&TBCDField::StaticClass()));
    EXPECT_EQ(ds.FieldByName("S")->Size(), 20);
    // W has WIDTH 40 but Size 20, because a string.uni width counts bytes at two per character.
    EXPECT_EQ(ds.FieldByName("W")->Size(), 20);
    EXPECT_EQ(ds.FieldByName("I2")->AsInteger(), -5);
    EXPECT_EQ(ds.FieldByName("I4")->AsString(), "42");
    EXPECT_EQ(ds.FieldByName("I8")->AsLargeInt(), 9000000000LL);
    EXPECT_DOUBLE_EQ(ds.FieldByName("R")->AsFloat(), 2.25);
    EXPECT_TRUE(ds.FieldByName("B")->AsBoolean());
    EXPECT_EQ(ds.FieldByName("B")->AsString(), "True");
    // Dates read as day/month/year. 46096 is the day count from 30 December 1899, the TDateTime
    // origin, to 15 March 2026.
    EXPECT_EQ(ds.FieldByName("D")->AsString(), "15/03/2026");
    EXPECT_DOUBLE_EQ(ds.FieldByName("D")->AsDateTime(), 46096.0);
    EXPECT_EQ(ds.FieldByName("DT")->AsString(), "15/03/2026 13:45:30");
    TBytes bytes = ds.FieldByName("BIN")->AsBytes();
    ASSERT_EQ(bytes.size(), 256u);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(bytes[static_cast<size_t>(i)], i);
    // U1 is absent from the row, so it is null and reads as an empty string.
    EXPECT_TRUE(ds.FieldByName("U1")->IsNull());
    EXPECT_EQ(ds.FieldByName("U1")->AsString(), "");
}

TEST(DataPacket, ReaderToleratesCaseOrderAndWhiteSpace) {
    // Attributes out of order, names in other case, and white space between elements.
    std::string loose =
        "<?xml version=\"1.0\"?>\n<DATAPACKET Version=\"2.0\">\n  <METADATA>\n    <FIELDS>\n"
        "      <FIELD fieldtype=\"i4\" attrname=\"Qty\"/>\n"
        "      <FIELD attrname=\"Code\" fieldtype=\"string\" WIDTH=\"5\"/>\n"
        "      <FIELD attrname=\"Lines\" fieldtype=\"nested\"><FIELDS>"
        "<FIELD attrname=\"Item\" fieldtype=\"string\" WIDTH=\"5\"/></FIELDS></FIELD>\n"
        "    </FIELDS>\n  </METADATA>\n  <ROWDATA>\n"
        "    <ROW code=\"A\" QTY=\"1\">\n      <lines><ROWLINES item=\"x\"/></lines>\n    </ROW>\n"
        "  </ROWDATA>\n</DATAPACKET>\n";
    TClientDataSet ds;
    ds.SetXMLData(loose);
    EXPECT_EQ(ds.FieldByName("CODE")->AsString(), "A");
    EXPECT_EQ(ds.FieldByName("qty")->AsInteger(), 1);
    TClientDataSet* lines = static_cast<TDataSetField*>(ds.FieldByName("Lines"))->NestedDataSet();
    // The nested field's dataset holds the current row's lines; the one line was found despite the
    // lowercase element names.
    ASSERT_EQ(lines->RecordCount(), 1);
    EXPECT_EQ(lines->FieldByName("Item")->AsString(), "x");
    // Written back in the canonical shape, names as the fields spell them.
    EXPECT_EQ(
        ds.XMLData(),
        Packet("<FIELD fieldtype=\"i4\" attrname=\"Qty\"/><FIELD attrname=\"Code\" fieldtype=\"string\" "
               "WIDTH=\"5\"/><FIELD attrname=\"Lines\" fieldtype=\"nested\"><FIELDS><FIELD attrname=\"Item\" "
               "fieldtype=\"string\" WIDTH=\"5\"/></FIELDS><PARAMS/></FIELD>",
               "<ROW Qty=\"1\" Code=\"A\"><Lines><ROWLines Item=\"x\"/></Lines></ROW>"));
}

TEST(DataPacket, CopiedDefinitionsAreWrittenAsTheyNowAre) {
    TClientDataSet source;
    source.SetXMLData(Packet("<FIELD fieldtype=\"string\" attrname=\"Code\" required=\"true\" WIDTH=\"20\" "
                             "LOOKUP=\"yes\"/><FIELD attrname=\"N\" fieldtype=\"i2\"/>",
                             ""));
    TClientDataSet copy;
    // Copied definitions are edited before being added, and the writer uses the edited values.
    // required disappears, WIDTH becomes 30, i2 becomes i4 and readonly appears. The unknown
    // LOOKUP attribute stays, and attributes keep their order.
    TFieldDef code = source.FieldDefs()[0];
    code.Required = false;
    code.Size = 30;
    copy.FieldDefs().AddDef(code);
    TFieldDef n = source.FieldDefs()[1];
    n.DataType = TFieldType::ftInteger;
    n.ReadOnly = true;
    copy.FieldDefs().AddDef(n);
    copy.CreateDataSet();
    EXPECT_EQ(copy.XMLData(),
              Packet("<FIELD fieldtype=\"string\" attrname=\"Code\" WIDTH=\"30\" LOOKUP=\"yes\"/>"
                     "<FIELD attrname=\"N\" fieldtype=\"i4\" readonly=\"true\"/>",
                     ""));
}

TEST(DataPacket, MalformedPacketIsRefusedAndDatasetKept) {
    const std::string f =
        "<FIELD attrname=\"Code\" fieldtype=\"string\" WIDTH=\"10\"/>"
        "<FIELD attrname=\"Qty\" fieldtype=\"i2\"/><FIELD attrname=\"D\" fieldtype=\"date\"/>"
        "<FIELD attrname=\"B\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>";
    // Each case gives a text the message must contain. The cases cover structural faults and bad
    // field definitions. They include a name defined twice in different case, and values of the
    // wrong type or out of range with 1-based row numbers, where 40000 is above the i2 limit. They
    // also cover change-log rows without their partner, an unknown RowState, and names refused for
    // a blank or for clashing with RowState.
    struct Case {
        std::string packet;
        const char* error;
    } cases[] = {
        {"", "not well-formed XML"},
        {"<DATAPACKET Version=\"2.0\"><METADATA>", "not well-formed XML"},
        {"<OTHER/>", "the root element is <OTHER>"},
        {"<DATAPACKET/>", "METADATA is missing"},
        {"<DATAPACKET><METADATA/><ROWDATA/></DATAPACKET>", "METADATA/FIELDS is missing"},
        {"<DATAPACKET><METADATA><FIELDS>" + f + "</FIELDS></METADATA></DATAPACKET>", "ROWDATA is missing"},
        {Packet("", ""), "FIELDS defines no field"},
        {Packet("<FIELD fieldtype=\"i4\"/>", ""), "a FIELD has no attrname"},
        {Packet("<FIELD attrname=\"X\"/>", ""), "field 'X' has no fieldtype"},
        {Packet("<FIELD attrname=\"X\" fieldtype=\"money\"/>", ""), "unknown fieldtype \"money\""},
        {Packet("<FIELD attrname=\"X\" fieldtype=\"string\" WIDTH=\"ten\"/>", ""), "WIDTH \"ten\""},
        {Packet(f + "<FIELD attrname=\"code\" fieldtype=\"i4\"/>", ""), "field 'code' is defined twice"},
        {Packet("<FIELD attrname=\"N\" fieldtype=\"nested\"/>", ""), "nested field 'N' has no FIELDS"},
        {Packet(f, "<ROW Qty=\"12x\"/>"), "row 1, field 'Qty': \"12x\" is not a whole number"},
        {Packet(f, "<ROW/><ROW Qty=\"40000\"/>"),
         "row 2, field 'Qty': \"40000\" is not in the field's range"},
        {Packet(f, "<ROW D=\"20260230\"/>"), "field 'D': \"20260230\" is not a date"},
        {Packet(f, "<ROW B=\"@@@\"/>"), "field 'B': \"@@@\" is not base64"},
        {Packet(f, "<ROW Price=\"1\"/>"), "\"Price\", which names no field"},
        {Packet(f, "<ROW><Lines/></ROW>"), "holds <Lines>, which is no nested field"},
        {Packet(f, "<RECORD/>"), "unexpected element <RECORD> in <ROWDATA>"},
        {Packet(f, "<ROW RowState=\"8\" Code=\"A\"/>"), "without its original"},
        {Packet(f, "<ROW RowState=\"1\" Code=\"A\"/>"), "without its modified row"},
        {Packet(f, "<ROW RowState=\"3\"/>"), "RowState 3"},
        {Packet("<FIELD attrname=\"Doc No\" fieldtype=\"i4\"/>", ""), "'Doc No' is not usable"},
        {Packet("<FIELD attrname=\"rowstate\" fieldtype=\"i4\"/>", ""), "'rowstate' is not usable"},
    };
    TClientDataSet ds;
    // A good packet is loaded first; after every refusal, both the text and the Code value must
    // still be this one.
    const std::string before = Packet(f, "<ROW Code=\"KEEP\" Qty=\"1\"/>");
    ds.SetXMLData(before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packet);
        try {
            ds.SetXMLData(c.packet);
            ADD_FAILURE() << "accepted";
        } catch (const EDBClient& e) {
            EXPECT_NE(e.Message().find(c.error), std::string::npos) << e.Message();
        }
        EXPECT_EQ(ds.XMLData(), before);
        EXPECT_EQ(ds.FieldByName("Code")->AsString(), "KEEP");
    }
}

// The reader walks the text itself: what XML allows around and inside a packet is read, what it
// forbids is refused with the offset of the fault.
TEST(DataPacket, XmlRulesOfTheReader) {
    const std::string f = "<FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"20\"/>";
    const std::string meta = "<METADATA><FIELDS>" + f + "</FIELDS><PARAMS/></METADATA>";
    // Accepted: a byte order mark, comments, processing instructions and a DOCTYPE. CDATA and
    // stray text in ROWDATA are ignored, so the CDATA's ROW is not a row. Also accepted are single
    // quotes, the five named entities, and decimal or hex references turned into UTF-8. &#0; gives
    // a zero byte, while unknown references and a bare & stay as written. Tab, LF and CR LF each
    // read as one blank. METADATA may follow ROWDATA, unknown elements are skipped and only the
    // first ROWDATA counts.
    struct Accepted {
        std::string packet;
        std::string value; // of S in the one row
    } accepted[] = {
        {"\xEF\xBB\xBF" + Packet(f, "<ROW S=\"bom\"/>"), "bom"},
        {"<!-- first -->" + Packet(f, "<!-- c --><?pi x?><![CDATA[<ROW S=\"no\"/>]]>text<ROW S='single'/>") +
             "<!-- last -->\n",
         "single"},
        {"<!DOCTYPE DATAPACKET [<!ELEMENT ROW ANY>]>" + Packet(f, "<ROW S=\"dt\"/>"), "dt"},
        {Packet(f, "<ROW S=\"&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&#xe9;\"/>"), "<>&'\"AB\xC3\xA9"},
        {Packet(f, "<ROW S=\"a&#0;b\"/>"), std::string("a\0b", 3)},
        {Packet(f, "<ROW S=\"&unknown; & &#xZZ;\"/>"), "&unknown; & &#xZZ;"},
        {Packet(f, "<ROW S=\"a\r\nb\tc\nd\"/>"), "a b c d"},
        {Packet(f, "<ROW\n  S = \"spaced\"\n/>"), "spaced"},
        {"<DATAPACKET><ROWDATA><ROW S=\"late\"/></ROWDATA>" + meta + "</DATAPACKET>", "late"},
        {"<DATAPACKET><OTHER><ROW/></OTHER>" + meta +
             "<ROWDATA><ROW S=\"first\"/></ROWDATA><ROWDATA><ROW S=\"x\"/><ROW/></ROWDATA></DATAPACKET>",
         "first"},
    };
    for (const Accepted& c : accepted) {
        SCOPED_TRACE(c.packet);
        TClientDataSet ds;
        ds.SetXMLData(c.packet);
        // Exactly one record each time, so no skipped part added or dropped a row.
        ASSERT_EQ(ds.RecordCount(), 1);
        EXPECT_EQ(ds.FieldByName("S")->AsString(), c.value);
    }

    const std::string rows = "<ROWDATA><ROW S=\"a\"/></ROWDATA>";
    // Where an offset is given it counts bytes from the start: three blanks end at offset 3, and
    // junk starts at offset 0. The 300 nested elements pass the 256-level limit.
    struct Refused {
        std::string packet;
        const char* error;
    } refused[] = {
        {"   ", "no document element found at offset 3"},
        {"junk<DATAPACKET/>", "text before the root element at offset 0"},
        {"<DATAPACKET>" + meta + rows + "</DATAPACKET><DATAPACKET/>", "a second root element"},
        {"<DATAPACKET>" + meta + rows + "</DATAPACKET>junk", "text after the root element"},
        {"<DATAPACKET>" + meta + rows + "</DATAPACKETS>", "</DATAPACKETS> does not close <DATAPACKET>"},
        {"<DATAPACKET>" + meta + "<ROWDATA><ROW S=\"a\"></ROWDATA></DATAPACKET>", "does not close <ROW>"},
        {"<DATAPACKET>" + meta + "<ROWDATA><ROW S=a/></ROWDATA></DATAPACKET>", "is not quoted"},
        {"<DATAPACKET>" + meta + "<ROWDATA><ROW S=\"a<b\"/></ROWDATA></DATAPACKET>", "'<' in the value"},
        {"<DATAPACKET>" + meta + "<ROWDATA><ROW S=\"a\"S=\"b\"/></ROWDATA></DATAPACKET>",
         "parted by blanks"},
        {"<DATAPACKET>" + meta + "<ROWDATA><ROW S/></ROWDATA></DATAPACKET>", "has no '='"},
        {"<DATAPACKET>" + meta + "<ROWDATA><ROW S=\"a", "is not closed"},
        {"<DATAPACKET>" + meta + "<ROWDATA><ROW S=\"a\" /", "'/' is not followed by '>'"},
        {"<DATAPACKET>" + meta + "<ROWDATA><!-- open", "a comment is not closed"},
        {"<DATAPACKET>" + meta + "<ROWDATA><![CDATA[ open", "a CDATA section is not closed"},
        {"<DATAPACKET>" + meta + "<ROWDATA><!ELEMENT x>", "a markup declaration is out of place"},
        {"<DATAPACKET>" + meta + "<ROWDATA><1ROW/></ROWDATA></DATAPACKET>", "a name was expected"},
        {"<DATAPACKET>" + meta + rows, "the element <DATAPACKET> is not closed"},
        {"<DATAPACKET>" + Repeat("<a>", 300),
         "elements nest deeper than 256 levels"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.packet.substr(0, 120));
        TClientDataSet ds;
        try {
            ds.SetXMLData(c.packet);
            ADD_FAILURE() << "accepted";
        } catch (const EDBClient& e) {
            EXPECT_NE(e.Message().find("not well-formed XML"), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(c.error), std::string::npos) << e.Message();
        }
        // A fresh dataset handed a refused packet stays inactive.
        EXPECT_FALSE(ds.Active());
    }
}

TEST(DataPacket, DeepNestingIsRefused) {
    std::string fields = "<FIELD attrname=\"X\" fieldtype=\"string\" WIDTH=\"1\"/>";
    // Forty nested fields, each inside the last, are refused as too deep, while the two levels of
    // kNested load.
    for (int i = 0; i < 40; ++i)
        fields = "<FIELD attrname=\"N" + std::to_string(i) + "\" fieldtype=\"nested\"><FIELDS>" + fields +
                 "</FIELDS></FIELD>";
    TClientDataSet ds;
    EXPECT_THROW(ds.SetXMLData(Packet(fields, "")), EDBClient);
    // The refusal comes while reading definitions, so the dataset is never opened.
    EXPECT_FALSE(ds.Active());
}

// This Base64Decode reports failure by returning false instead of throwing. Line breaks are
// skipped. Three characters, = inside data, a character outside the alphabet and data after a fill
// are all refused.
TEST(DataPacket, Base64KnownVectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64Encode(plain), encoded);
        std::string back;
        EXPECT_TRUE(Base64Decode(encoded, back));
        EXPECT_EQ(back, plain);
    }
    std::string out;
    EXPECT_TRUE(Base64Decode("Zm9v\nYmFy", out));
    EXPECT_EQ(out, "foobar");
    for (const char* bad : {"Zm9", "Zm=v", "Z!==", "Zg==Zg=="})
        EXPECT_FALSE(Base64Decode(bad, out)) << bad;
}

TEST(DataPacket, SaveToFileAndLoadFromFile) {
    const TTempFolder folder("qx_data");
    const std::filesystem::path dir = folder.Path();
    std::string file = (dir / "store").string();
    TClientDataSet ds;
    ds.FieldDefs().Add("SEQ", TFieldType::ftInteger);
    ds.FieldDefs().Add("DESCRIPTION", TFieldType::ftString, 200);
    ds.FieldDefs().Add("CONTENT", TFieldType::ftBlob);
    // CreateDataSet makes an empty active dataset from the definitions; the appended row is not
    // merged, so it is saved as a logged change.
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("SEQ")->SetAsInteger(1);
    ds.FieldByName("DESCRIPTION")->SetAsString("WithStatus");
    ds.FieldByName("CONTENT")->SetAsString("True");
    ds.Post();
    ds.SaveToFile(file);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file left";

    TClientDataSet back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.XMLData(), ds.XMLData());
    EXPECT_EQ(back.FieldByName("content")->AsString(), "True");
    // ChangeCount 1 shows the unmerged append came through the file as a logged change.
    EXPECT_EQ(back.ChangeCount(), 1);

    // A failed load names the file and keeps what was there.
    std::ofstream(file, std::ios::trunc) << "<DATAPACKET>";
    // The file now holds an unclosed root. The failed load must name the path, and back keeps its
    // one record.
    try {
        back.LoadFromFile(file);
        ADD_FAILURE();
    } catch (const EDBClient& e) {
        EXPECT_NE(e.Message().find(file), std::string::npos);
    }
    EXPECT_EQ(back.RecordCount(), 1);
    // A missing file is an input/output error, not a packet error.
    EXPECT_THROW(back.LoadFromFile((dir / "missing").string()), EInOutError);
    // Saving into a folder that does not exist fails and says so.
    EXPECT_THROW(ds.SaveToFile((dir / "no" / "such").string()), EInOutError);
    // The longest name a file can have is saved too.
    const std::string longest = (dir / std::string(255, 'n')).string();
    // A 255-character name, the usual longest for one file, saves and loads like any other.
    ds.SaveToFile(longest);
    TClientDataSet fromLongest;
    fromLongest.LoadFromFile(longest);
    EXPECT_EQ(fromLongest.XMLData(), ds.XMLData());
}

} // namespace

// What XML 1.0 cannot hold goes out as U+FFFD, so every packet written is well-formed; the reader
// takes the written packet back and writing it again gives the same text.
TEST(DataPacket, WritesOnlyWhatXmlCanHoldAndReadsItBack) {
    const std::string f = "<FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"50\"/>";
    // The three UTF-8 bytes of U+FFFD.
    const std::string r = "\xEF\xBF\xBD";
    // Each control byte, NUL and byte that is invalid UTF-8 becomes one U+FFFD. A cut two-byte
    // sequence gives one, and an encoded surrogate gives three because each of its bytes is
    // invalid alone. U+FFFE gives one. Tab, LF and CR go out as references, while valid two- and
    // four-byte characters and DEL are kept unchanged.
    struct {
        std::string value;   // as it reaches the dataset
        std::string written; // the attribute's text
    } cases[] = {
        {"a\x0B"
         "b",
         "a" + r + "b"},
        {std::string("a\0b", 3), "a" + r + "b"},
        {"\x01\x1F", r + r},
        {"tab\tline\ncr\r", "tab&#9;line&#10;cr&#13;"},
        {"bad \xFF\xFE utf", "bad " + r + r + " utf"},
        {"cut \xC3", "cut " + r},
        {"surrogate \xED\xA0\x80", "surrogate " + r + r + r},
        {"\xEF\xBF\xBE", r},
        {"ok \xC3\xA9 \xF0\x9F\x98\x80 \x7F", "ok \xC3\xA9 \xF0\x9F\x98\x80 \x7F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        TClientDataSet ds;
        // One 50-wide string field. The value is set through the field rather than parsed from
        // XML, so any bytes reach the writer.
        ds.SetXMLData(Packet(f, ""));
        ds.Append();
        ds.FieldByName("S")->SetAsString(c.value);
        ds.Post();
        // Merging first turns the row into plain data, so no RowState or CHANGE_LOG surrounds the
        // value.
        ds.MergeChangeLog();
        const std::string packet = ds.XMLData();
        EXPECT_NE(packet.find("S=\"" + c.written + "\""), std::string::npos) << packet;
        TClientDataSet back;
        back.SetXMLData(packet);
        ASSERT_EQ(back.RecordCount(), 1);
        // Reading the written packet and writing it again gives the same text, so the replacements
        // are stable.
        EXPECT_EQ(back.XMLData(), packet);
    }
}
