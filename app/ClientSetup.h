#pragma once

// The client's application-wide settings, made by its entry before any window exists: the application's name,
// which the message boxes carry as their title, and the Russian locale of the widgets. No display name is set:
// the window system would append it to every window's caption ("Текущий заказ — ...").
void setUpClientApplication();
