#pragma once

// The meaning a status carries, for core rules that decide how a state
// reads (paid, partly paid, unpaid …) without knowing any colour. The UI
// kit turns a tone into the theme's colour of the same name.
enum class StatusTone { Brand, Success, Warning, Danger, Muted };
