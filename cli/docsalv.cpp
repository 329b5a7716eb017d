// docsalv: salvages the content of an Office document. Reads the switch and the document from the
// command line, hands the document to the controller and, with -t, runs the converter for its type.
#include <string>
#include <string_view>

#include "convert/convert_context.h"
#include "convert/xml_parser.h"
#include "core/frm_main.h"
#include "platform/file_io.h"
#include "platform/path.h"
#include "platform/program_main.h"
#include "platform/text.h"

namespace {

constexpr std::string_view kBanner1 = "          Docsalv command-line version\r\n";
constexpr std::string_view kBanner2 = "Copyright (C) 2008-2026 Quenor, https://quenor.example/\r\n";
constexpr std::string_view kBanner3 =
    "docsalv v2.0.1       Made for the readers of salvage.example, free to use.\r\n\r\n";
constexpr std::string_view kNoArgs = "This program only run in command-line mode.\r\n\r\n";
constexpr std::string_view kUsage = "Usage: docsalv [-thx] ''file''\r\n\r\n";
constexpr std::string_view kCommands = "Commands:\r\n";
constexpr std::string_view kHelpH = "  -h    this help\r\n";
constexpr std::string_view kHelpT = "  -t    output text, or xlsx to csv\r\n";
constexpr std::string_view kHelpX = "  -x    extract xml files from docx\r\n";
constexpr std::string_view kErrCommand = "Err: invalid input of Command.";
constexpr std::string_view kErrDocument = "Err: Not Office 2007 document found.";

// Runs the converter that fits the document just extracted.
void ConvertDocument(core::TfrmMain& main, convert::TXmlParser& scanner, const std::string& ext) {
  core::GlobalState& state = main.state();
  platform::Services& services = main.services();
  convert::ConvertContext context{state.TargetDir, state.ExtractErrorLog, scanner, services.console,
                                  services.files};
  context.csv_output_limit = convert::CsvOutputLimitFor(platform::FileSizeOf(main.ZipFName));
  // Faults told while the parts were extracted, or entries the listing had to recover: a part
  // may be lost without anything else telling of it.
  context.parts_may_be_lost =
      !state.ExtractErrorLog.empty() || main.ZipArchive1.RecoveredCount() > 0;
  // Parts of a damaged archive may have been recovered past damage, with markers of lost bytes.
  scanner.SetLostBytesMarked(context.parts_may_be_lost);
  context.word_document_entry = state.WordDocumentEntry;
  context.shared_strings_entry = state.SharedStringsEntry;
  context.workbook_entry = state.WorkbookEntry;
  if (ext == ".docx") {
    convert::OutputWordText(context);
  } else if (ext == ".pptx") {
    convert::OutputSlideText(context, state.SlideEntryList);
  } else if (ext == ".xlsx") {
    // The shared strings live for the conversion only.
    convert::SharedStringTable shared_strings;
    convert::WorkbookLists lists{state.WorksheetEntryList, state.SheetNameList, shared_strings};
    convert::ConvertWorksheetsToCsv(context, lists);
  }
}

void RunDocsalv(int argc, char** argv, platform::Services& services) {
  core::TfrmMain main(core::Deliverable::kDocsalv, services);
  convert::TXmlParser scanner;  // XmlScanner: lives as long as the controller's work
  platform::IConsole& console = services.console;
  const int n = argc - 1;

  if (n == 0) {
    for (std::string_view text : {kBanner1, kBanner2, kBanner3, kNoArgs}) console.Write(text);
    console.Flush();
    services.system.Sleep(1000);
    return;
  }
  bool text_mode = false;  // TextMode
  bool xml_mode = false;   // XmlMode
  for (int i = 1; i <= n; ++i) {
    main.lblExtractParaStr = argv[i];
    const std::string arg_text = main.lblExtractParaStr;
    const std::string arg_ext = platform::LowerCase(platform::ExtractFileExt(arg_text));
    if (n == 1 && (arg_text == "/?" || platform::LowerCase(arg_text) == "-h")) {
      for (std::string_view text :
           {kBanner1, kBanner2, kBanner3, kUsage, kCommands, kHelpH, kHelpT, kHelpX})
        console.Write(text);
      return;
    }
    if (n == 2 && arg_text == "-t") {
      text_mode = true;
      continue;
    }
    if (n == 2 && arg_text == "-x") {
      xml_mode = true;
      continue;
    }
    if (n == 2 && (arg_ext == ".docx" || arg_ext == ".xlsx" || arg_ext == ".pptx")) {
      if (text_mode || xml_mode) {
        main.WhatCompressionFile_WillBe_DirectlyExtracted(arg_text);
        if (text_mode && main.state().OfficePartsExtracted) ConvertDocument(main, scanner, arg_ext);
        main.state().OfficePartsExtracted = false;
      } else {
        console.Write(kErrCommand);
      }
      return;
    }
    console.Write(text_mode || xml_mode ? kErrDocument : kErrCommand);
    return;
  }
}

}  // namespace

int main(int argc, char** argv) { return platform::RunProgramMain(RunDocsalv, argc, argv); }
