#pragma once
// The options store beside the program, and the dataset-to-file helpers it is written with.

#include "platform/data/DBClient.h"
#include "platform/rtl/Variants.h"

#include <string>
#include <string_view>

// The store every window reads its defaults from, relative to the program's folder.
inline constexpr const char* sOptionsStore = "Common\\QuorvelExportOptions";

// The full path of a store: an absolute name stays as it is, a relative one ("\" or "/") is taken
// from the program's folder.
std::string OptionsStorePath(std::string_view storeName);

// The CONTENT of the first row whose DESCRIPTION is exactly description, as text; empty text when no
// row holds it or there is no store yet. Anything else that keeps the store from being read (a
// folder in its place, a file where its folder belongs, a damaged store) raises, naming the store
// and the reason.
void ReadOption(std::string_view storeName, std::string_view description, Variant& value);
std::string ReadOptionText(std::string_view storeName, std::string_view description);
// "WithStatus" and its kind: empty text reads as False, any other text as the boolean words say.
bool ReadOptionBool(std::string_view storeName, std::string_view description);

// Sets the CONTENT of the row with that description to the value's text and saves the store. A
// description no row holds gets a row of its own (next free SEQ, TYPE "String"); a missing store is
// made with the four fields.
void WriteOption(std::string_view storeName, std::string_view description, const Variant& value);

// The change log merged, the packet indented and written in one step over fileName (trimmed empty:
// the program's own path with ".xml" added, beside the program file and never over it).
void SaveClientDataSetXML(TClientDataSet& dataSet, const std::string& fileName);

// The smallest number from 1 to 99999 that no record holds in the field; value is left as it was
// when every one is taken.
void NextFreeNumber(TClientDataSet& dataSet, std::string_view fieldName, Variant& value);

// Indents the XML and writes it over fileName; ill-formed XML raises before any file is touched.
void SaveXMLText(std::string_view xml, const std::string& fileName);

// Every record of the dataset, with its metadata, as one packet of plain rows (no change log).
void DataSetToDataPacket(TClientDataSet& dataSet, std::string& packet);

// The field's value of every record from the first to the last, each ended by CR LF; the dataset
// is left after its last record.
std::string FieldValuesAsLines(TClientDataSet& dataSet, std::string_view fieldName);

// An empty store with the four fields, open.
void CreateOptionsDataSet(TClientDataSet& dataSet);
