/*
 * Gives a unit's event value at clock 0, whatever position is passed; with no song or no event
 * list it gives the kind's default.
 */
#include "composer/app.h"
#include "composer/stubs/stubs.h"
#include "engine/evelist.h"
#include "engine/service.h"

int32_t if_Ruler_GetEventValue(int unit, float, int kind) {
    const rznaService* service = g_composer.service;
    if (!service || !service->evelist) return event_default_value(kind);
    return service->evelist->get_value_at(0, unit, kind);
}
