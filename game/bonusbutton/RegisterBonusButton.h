#pragma once

// Registers the bonus button with the display-object creators, so layout
// documents create it by the type name "ButtonBonus".

void RegisterBonusButton();
