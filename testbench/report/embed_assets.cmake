# Writes report_assets.cpp: page.css and page.js as C++ string literals.
file(READ ${SOURCE_DIR}/page.css style)
file(READ ${SOURCE_DIR}/page.js script)
foreach(text style script)
  string(FIND "${${text}}" ")asset\"" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "the report's ${text} holds the literal's end marker )asset\"")
  endif()
endforeach()
file(WRITE ${OUTPUT}.tmp
  "#include \"testbench/report/report_assets.h\"\n"
  "namespace velmo::testbench::report {\n"
  "const char* const kReportStyle = R\"asset(${style})asset\";\n"
  "const char* const kReportScript = R\"asset(${script})asset\";\n"
  "}\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
