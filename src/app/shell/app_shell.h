#pragma once

class AuthService;
class Navigator;

// Puts the app shell's side menu and quick-create sheet into every page
// frame. Called once by the root view, and by tests that build frames.
void installAppShell();

// Makes `navigator` refuse routes the session's role may not open.
void guardRoutes(Navigator& navigator, const AuthService* auth);
