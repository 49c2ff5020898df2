// The program-wide list of live draw areas and their idle turn.
#pragma once

class CDrawArea;

// Registers and unregisters a live area (areas do it themselves as they are made and destroyed).
void RegisterDrawArea(CDrawArea* pArea);
void UnregisterDrawArea(CDrawArea* pArea);
int GetDrawAreaCount();
// Every live area draws what it gathered while shape updates were held (CShapeUpdateInfo), unless
// its own refresh lock still holds it.
void FlushHeldDrawAreaUpdates();

// The focused drawing area: the live area whose window holds the keyboard focus (or contains the
// window that does), else the area made last of those a click marked focused; null when none is.
CDrawArea* GetFocusedArea();

// Idle work of every live area; an area that goes away during the walk is skipped. Answers how many
// areas had their turn.
int DispatchOnIdle2DrawAreas();

// Sets the idle work an area does; areas install it when they come (none by default).
using Draw_area_idle_hook = void (*)(CDrawArea*);
void SetDrawAreaIdleHook(Draw_area_idle_hook pHook);
