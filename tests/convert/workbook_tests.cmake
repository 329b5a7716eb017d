# Tests of the workbook converter: shared strings and sheet names, the cell scan, the CSV writer,
# whole conversions, real workbooks, and replays of saved fuzz inputs.
docsalv_add_test(workbook_scan_test SOURCES workbook_scan_test.cpp LIBS convert test_support)
docsalv_add_test(workbook_csv_test SOURCES workbook_csv_test.cpp LIBS convert test_support)
docsalv_add_test(workbook_tables_test SOURCES workbook_tables_test.cpp LIBS convert test_support)
docsalv_add_test(workbook_convert_test SOURCES workbook_convert_test.cpp LIBS convert test_support)
docsalv_add_test(workbook_corpus_test SOURCES workbook_corpus_test.cpp LIBS convert test_support)
docsalv_add_test(workbook_fuzz_regressions_test SOURCES workbook_fuzz_regressions_test.cpp
                 LIBS convert test_support)
docsalv_add_test(workbook_split_test SOURCES workbook_split_test.cpp shared_strings_halves_test.cpp
                 LIBS convert test_support)
docsalv_add_test(workbook_output_faults_test SOURCES workbook_output_faults_test.cpp
                 LIBS convert test_support)
docsalv_add_test(workbook_salvage_test SOURCES workbook_salvage_test.cpp LIBS convert test_support)
