// The host's modal side: message boxes with their buttons and file choosers. Each waits in
// a queue until a person answers it.
import { element } from './dom.js';
import { FileChooserPanel } from './file-chooser.js';

const BUTTONS = {
  ok: ['ok'],
  okCancel: ['ok', 'cancel'],
  yesNo: ['yes', 'no'],
  yesNoCancel: ['yes', 'no', 'cancel'],
  retryCancel: ['retry', 'cancel'],
  abortRetryIgnore: ['abort', 'retry', 'ignore'],
};
const CAPTIONS = { ok: 'OK', cancel: 'Cancel', yes: 'Yes', no: 'No', retry: 'Retry', abort: 'Abort', ignore: 'Ignore' };
const ICONS = { information: 'ℹ', warning: '⚠', error: '⛔', question: '?' };

export class ModalDesk {
  // `request` sends a protocol object; `onAnswered` runs after each answer.
  constructor(overlay, request, onAnswered) {
    this.overlay = overlay;
    this.request = request;
    this.onAnswered = onAnswered;
    this.queue = [];
    this.current = null;
  }

  messageBox(box) {
    this.enqueue({ kind: 'box', box });
  }

  fileChooser(chooser) {
    this.enqueue({ kind: 'chooser', chooser });
  }

  enqueue(item) {
    this.queue.push(item);
    if (!this.current) this.next();
  }

  next() {
    this.current = this.queue.shift() || null;
    this.overlay.replaceChildren();
    this.overlay.hidden = !this.current;
    if (!this.current) return;
    const panel = this.current.kind === 'box' ? this.boxPanel(this.current.box) : this.chooserPanel(this.current.chooser);
    this.overlay.append(panel);
    const first = panel.querySelector('input, button.default, button');
    if (first) first.focus();
  }

  async send(request, panel) {
    panel.querySelectorAll('button, input').forEach((node) => {
      node.disabled = true;
    });
    const reply = await this.request(request);
    if (!reply.ok) console.warn('answer refused:', reply.error);
    this.next();
    this.onAnswered();
  }

  boxPanel(box) {
    const panel = element('div', 'modal messageBox');
    panel.setAttribute('role', 'dialog');
    panel.append(element('header', 'titleBar', box.title || ''));
    const body = element('div', 'modalBody');
    if (ICONS[box.icon]) body.append(element('span', `icon ${box.icon}`, ICONS[box.icon]));
    body.append(element('p', 'text', box.text));
    panel.append(body);
    const buttons = element('div', 'buttons');
    for (const answer of BUTTONS[box.buttons] || BUTTONS.ok) {
      const button = element('button', '', CAPTIONS[answer]);
      button.type = 'button';
      button.dataset.answer = answer;
      button.addEventListener('click', () => this.send({ op: 'answer', answers: [answer] }, panel));
      buttons.append(button);
    }
    panel.append(buttons);
    return panel;
  }

  chooserPanel(chooser) {
    let panel = null;
    const chooserPanel = new FileChooserPanel(chooser, this.request, (paths) => this.send({ op: 'choose', paths }, panel));
    panel = chooserPanel.panel;
    chooserPanel.start().then(() => {
      if (panel.isConnected) chooserPanel.name.focus();
    });
    return panel;
  }
}
