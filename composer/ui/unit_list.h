// The unit list of the units and keyboard tabs: the name column at the left (UnitName: a row per
// unit with its played switch, its name and the current unit's highlight) and the unit field
// right of it (UnitField: the rows of the edit targets and a compact overview of each unit's
// events), both scrolled by scrl_unit, 16 dots a unit. In the keyboard tab the list is one row
// high above the roll. Unit i's name is rendered once into glyph surface 30 + i / 10, row
// i mod 10, and put from there. Main thread only.
#pragma once

#include "framework/ui/dxdraw.h"

class qoPalette;

constexpr int if_UnitName_first_surface = 30;
constexpr int if_UnitName_row = 16;

// Where the name column and the field end for a client rectangle: above the value track or the
// time bar in the units tab, one row down in the keyboard tab, at their top (empty) otherwise.
float if_UnitList_Bottom(const qoFRect& client);

bool if_UnitField_Initialize(const qoPalette* palette);
void if_UnitField_SetRect(const qoFRect* client);
qoFRect if_UnitField_GetRect();
// The target rows, and scrl_unit with draw_bar (the units tab) or the corner in its place.
void if_UnitField_PutRows(bool draw_bar);
void if_UnitField_PutEvents();

// Also keeps the client rectangle for a later layout and sets scrl_unit's total.
void if_UnitName_SetRect(const qoFRect* client);
qoFRect if_UnitName_GetRect();
void if_UnitName_Put();
// Renders one unit's name into its glyph row; nothing for a unit that does not exist.
void if_UnitName_RenderOne(int unit);
// Every unit's name again, with the face at height 12 when one is given: after anything that
// changes names or their order, and after a device reset.
void if_UnitName_RenderAll(const char16_t* face);
// Operated flags of units min(a, b) .. max(a, b), both included.
void if_UnitName_SetOperatedRange(int a, int b);
// Where the unit's name row lies (left + 16 of the column, scrolled); false when there is no
// such unit.
bool if_UnitName_GetPosition(int unit, float* x, float* y);
// Lays the column out again and centres the current unit's row.
void if_UnitName_ScrollToCurrent();
