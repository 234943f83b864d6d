#pragma once

// Gives the social dialogs their window classes (see
// game/windows/WindowMakers.h): "WindowNotifications",
// "WindowFacebookLogin", "WindowFacebookFriends", "WindowSendLife",
// "WindowAskLife" and "WindowSync", and lets the social helper open its
// login window. Once, at start-up.
void RegisterSocialWindows();
