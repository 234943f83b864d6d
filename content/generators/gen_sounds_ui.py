"""The sounds of the menus, the town, the level windows and the bonuses that had none: clicks, chimes,
whooshes and booms made with the board effects' voices (gen_sounds_effects.py), standard library only.

Written as 16-bit mono WAV files at 22050 Hz below content/sounds/ui/, under the names the library document
content/sounds/ui.xml gives them (the names the code plays). Noise comes from seeded generators, so
the files come out the same on every run.
"""

import os

import gen_sounds_effects as fx

C5, E5, G5, C6, E6, G6 = 523.3, 659.3, 784.0, 1046.5, 1318.5, 1568.0

SOUNDS = {
    # Buttons and the main menu's islands.
    "ui_button_down": lambda: fx.clank(21, 0.08),
    "ui_planet_open": lambda: fx.chime([G5, C6, E6], 0.45, 0.05),
    "ui_planet_click": lambda: fx.chime([E6], 0.15),
    "ui_planet_click2": lambda: fx.chime([C6], 0.15),
    "ui_planet_selected": lambda: fx.chime([C5, G5, C6], 0.4, 0.04),
    "ui_planet_moving": lambda: fx.whoosh(22, 0.3, True),
    # The level windows' stars.
    "ui_star_start": lambda: fx.zap(23, 0.25, 500.0, 1500.0),
    "ui_star_update": lambda: fx.chime([E6, G6], 0.35, 0.05),
    # The town.
    "town_slot_zoomin": lambda: fx.whoosh(24, 0.25, True),
    "town_slot_zoomout": lambda: fx.whoosh(25, 0.25, False),
    "town_upgrade_start": lambda: fx.mix_sounds(fx.hum(0.5, 120.0, 240.0), fx.clank(26, 0.2)),
    "town_upgrade_appear": lambda: fx.chime([C5, E5, G5, C6], 0.6, 0.06),
    "town_new_bonus": lambda: fx.chime([G5, C6, E6, G6], 0.5, 0.05),
    # Bonuses: the bombs by size, the hammer, the laser and a bonus brick made by a match.
    "bonus_bomb1": lambda: fx.boom(31, 0.45, 95.0),
    "bonus_bomb2": lambda: fx.boom(32, 0.55, 80.0),
    "bonus_bomb3": lambda: fx.mix_sounds(fx.boom(33, 0.7, 65.0), fx.crackle(34, 0.4)),
    "bonus_bomb4": lambda: fx.mix_sounds(fx.boom(35, 0.9, 50.0), fx.crackle(36, 0.6)),
    "bonus_hammer": lambda: fx.mix_sounds(fx.clank(37, 0.25), fx.boom(38, 0.2, 120.0)),
    "bonus_lazer": lambda: fx.zap(39, 0.4, 2600.0, 700.0),
    "bonus_makebonus1": lambda: fx.chime([C6, E6], 0.3, 0.04),
    "bonus_makebonus2": lambda: fx.chime([E6, G6], 0.3, 0.04),
}


def generate(content_dir):
    folder = os.path.join(content_dir, "sounds", "ui")
    os.makedirs(folder, exist_ok=True)
    for name, make in SOUNDS.items():
        fx.write(os.path.join(folder, name + ".wav"), make())
