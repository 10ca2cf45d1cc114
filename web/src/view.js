// The two views of a narrow screen: the open files, or the new save.
import { byId } from './dom.js';

/**
 * Shows one view: 'files' or 'build'.
 * @param {string} view
 */
export function showView(view) {
  document.body.classList.toggle('view-files', view === 'files');
  document.body.classList.toggle('view-build', view === 'build');
  byId('show-files').setAttribute('aria-pressed', String(view === 'files'));
  byId('show-build').setAttribute('aria-pressed', String(view === 'build'));
}
