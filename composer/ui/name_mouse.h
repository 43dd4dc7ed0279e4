// The mouse and arrow keys on the two name columns: the unit names of the units and keyboard
// tabs and the voice names of the voice tab. A press chooses the current unit or voice and plays
// it; a drag moves it to another place of the list; Ctrl and the played switch paint the units'
// operated and played flags over the rows the pointer passes; Shift makes a range of units the
// edit targets; a right click opens the row's popup. They work while a song plays too, without
// previews and moves. The dispatcher calls them from its hit chain while idle and from its drag
// branch while their gesture runs. Main thread only.
#pragma once

bool if_Mouse_UnitName(float x, float y);
bool if_Mouse_WoiceName(float x, float y);
// The insertion bar and the dragged name while a name is being moved.
void if_Mouse_DrawNameDrag();
