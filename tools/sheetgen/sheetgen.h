// sheetgen: every image sheet of the programs drawn from the cell table the views draw with
// (framework/ui/sheet_cells.h), in our own look, and written as PNG with fixed settings so that
// two runs give the same bytes.
//
//   sheetgen OUT_DIR      writes OUT_DIR/<data folder>/img/<file> for every sheet
//   ... --debug           also OUT_DIR/debug/<data folder>-<file>, each cell outlined
//
// Exit status: 0 written, 1 a sheet failed, 2 usage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The colour table's palette: words whose bytes are red, green, blue, alpha; entry 0 is the
// transparent one every palette sheet uses for its empty dots.
const std::vector<uint32_t>& sheetgen_palette();

// A sheet's dots, width × height words (bytes red, green, blue, alpha), straight alpha; for a
// palette sheet the colours its indices stand for.
bool sheetgen_render(int sheet, std::vector<uint32_t>* dots, std::string* error);

// The sheet as PNG bytes: RGBA, or 8-bit palette with transparency.
bool sheetgen_encode(int sheet, std::vector<uint8_t>* png, std::string* error);

// The sheet with every cell outlined in magenta and its empty dots dark, as RGBA PNG.
bool sheetgen_debug_image(int sheet, std::vector<uint8_t>* png, std::string* error);

int sheetgen_run(int argc, const char* const* argv, std::string* out, std::string* err);
