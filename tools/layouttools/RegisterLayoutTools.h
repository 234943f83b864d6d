#pragma once

// Registers "ObjectEditor", "PolygonEditor" and "SolidPolygon" with the
// document creators. Once, at start-up.
void RegisterLayoutTools();
