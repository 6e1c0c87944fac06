// Scene (page) helpers over the active model's `pages`.
#pragma once

namespace inkwave {

// The active model's `pages`; nil when there is no model.
unsigned long activePages();
// Number of scenes in `pages`; 0 when nil or unreadable.
long long pageCount(unsigned long pages);

// Index of the selected scene; -1 when none is selected or there are no scenes.
int getSelectedPage();
// Shows the model at a slide-show time from a one-shot host timer, after the
// current host callback has returned. False when the model has no scenes.
bool selectPagesTime(float time);
// selectPagesTime of the scene's time; false when there is no such scene.
bool selectPage(int index);

}  // namespace inkwave
